// folder_scan_bench: the whole-folder scan on its own, as "Add All VCF File(s) In Folder"
// runs it but without a window: every *.vcf file of the tree, collected into rows.
//
//   folder_scan_bench FOLDER
//
// Prints "rows N". Exit status: 0 when the scan reported nothing, 1 when it reported a
// failure or a folder that it could not enter or list (printed on stderr), 2 for a usage
// error.
#include <cstdio>
#include <string>
#include <vector>

#include "add_folder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: folder_scan_bench FOLDER\n", stderr);
        return 2;
    }
    bool reported = false;
    tolvanex::ScanHooks hooks;
    hooks.reporter.show = [&reported](const std::string& report) {
        std::fprintf(stderr, "%s\n", report.c_str());
        reported = true;
    };
    hooks.folderError = [&reported](const std::string& folder, const std::string& description) {
        std::fprintf(stderr, "%s: %s\n", folder.c_str(), description.c_str());
        reported = true;
    };
    std::vector<std::string> rows;
    tolvanex::CollectFolderFiles(argv[1], "*.vcf", hooks,
                                 [&rows](std::string path) { rows.push_back(std::move(path)); });
    std::printf("rows %zu\n", rows.size());
    return reported ? 1 : 0;
}
