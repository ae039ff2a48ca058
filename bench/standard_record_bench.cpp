// The classic record against the standard reading, on the same corpus held in memory, each
// writing one combined document as the combined conversion does:
//   classic   every file read as the classic reading reads it (ReadFileText), then
//             AppendContactElements into one record per file;
//   standard  every file's bytes through ReadCards (base64 values dropped) and
//             AppendStandardRecord, one record per card.
// Neither the disk nor the folder walk is in the figures. The counters give the documents'
// sizes and the process's peak resident set so far; for a peak of one reading alone, run it
// in a process of its own with --benchmark_filter.
//
// The corpus is every *.vcf file under the folder named by TOLVANEX_BENCH_CORPUS, or under
// bench/corpus/normal (written by bench/generate_corpus.py) when that is not set. Bytes
// processed are the files' sizes.

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "card_reader.h"
#include "contact_record.h"
#include "standard_record.h"
#include "vcard_reader.h"

namespace {

std::string CorpusFolder() {
    const char* folder = std::getenv("TOLVANEX_BENCH_CORPUS");
    return folder != nullptr && *folder != '\0' ? folder : TOLVANEX_DEFAULT_BENCH_CORPUS;
}

std::vector<std::filesystem::path> CorpusFiles() {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(CorpusFolder(), error), end;
         !error && it != end; it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == ".vcf") {
            files.push_back(it->path());
        }
    }
    return files;
}

std::int64_t CorpusBytes() {
    std::int64_t bytes = 0;
    for (const auto& file : CorpusFiles()) {
        bytes += static_cast<std::int64_t>(std::filesystem::file_size(file));
    }
    return bytes;
}

double PeakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

bool SkipWhenEmpty(benchmark::State& state, std::size_t files) {
    if (files != 0) {
        return false;
    }
    static const std::string message = "no *.vcf file under " + CorpusFolder() +
                                       " (run bench/generate_corpus.py or set "
                                       "TOLVANEX_BENCH_CORPUS)";
    state.SkipWithError(message.c_str());
    return true;
}

void Report(benchmark::State& state, std::size_t files, std::size_t documentBytes) {
    state.SetBytesProcessed(state.iterations() * CorpusBytes());
    state.counters["files"] = static_cast<double>(files);
    state.counters["document_MiB"] = static_cast<double>(documentBytes) / (1024.0 * 1024.0);
    state.counters["peak_RSS_MiB"] = PeakResidentMiB();
}

void BM_ClassicCombined(benchmark::State& state) {
    std::vector<tolvanex::SourceText> texts;
    for (const auto& file : CorpusFiles()) {
        texts.push_back(tolvanex::ReadFileText(file.string()));
    }
    if (SkipWhenEmpty(state, texts.size())) {
        return;
    }
    std::size_t documentBytes = 0;
    for (auto _ : state) {
        std::string document("<xml>\r\n");
        for (const tolvanex::SourceText& text : texts) {
            document.append("<contact>\r\n");
            tolvanex::AppendContactElements(document, text);
            document.append("</contact>\r\n");
        }
        document.append("</xml>\r\n");
        documentBytes = document.size();
        benchmark::DoNotOptimize(document.data());
    }
    Report(state, texts.size(), documentBytes);
}

void BM_StandardCombined(benchmark::State& state) {
    std::vector<std::string> files;
    for (const auto& file : CorpusFiles()) {
        std::ifstream in(file, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (SkipWhenEmpty(state, files.size())) {
        return;
    }
    std::size_t documentBytes = 0;
    std::size_t cards = 0;
    // Kept from file to file, as a conversion keeps it.
    tolvanex::CardReadingRoom room;
    for (auto _ : state) {
        std::string document(tolvanex::kStandardDocumentStart);
        cards = 0;
        for (const std::string& bytes : files) {
            tolvanex::ReadCards(
                bytes, tolvanex::Base64Values::Drop,
                [&](tolvanex::Card&& card) {
                    tolvanex::AppendStandardRecord(document, card);
                    ++cards;
                },
                {}, &room);
        }
        document.append(tolvanex::kStandardDocumentEnd);
        documentBytes = document.size();
        benchmark::DoNotOptimize(document.data());
    }
    Report(state, files.size(), documentBytes);
    state.counters["cards"] = static_cast<double>(cards);
}

BENCHMARK(BM_ClassicCombined)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardCombined)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
