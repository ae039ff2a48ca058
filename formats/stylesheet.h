#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document_transform.h"

namespace tolvanex::formats {

// An XSLT 1.0 stylesheet over xCard, compiled once and applied to many documents.
//
// It may include, import and read with document() only files in its own folder; writing
// files, creating folders and reaching the network are forbidden. Every failure (a file
// that cannot be read, a stylesheet that does not compile, an attempt at something
// forbidden, an error while transforming) raises a Failure whose path is the stylesheet's
// and whose description gives the line that libxslt names.
class Stylesheet : public DocumentTransform {
  public:
    static std::shared_ptr<const Stylesheet> Load(const std::string& path);
    ~Stylesheet() override;
    Stylesheet(const Stylesheet&) = delete;
    Stylesheet& operator=(const Stylesheet&) = delete;

    // From xsl:output: ".xml" for the xml method (the default), ".html" for html, and for
    // text ".csv" when the media type is "text/csv", else ".txt".
    const std::string& Extension() const override { return extension_; }
    // kMostTransformedBytes, or less on a machine whose memory would not hold its tree.
    std::size_t MostDocumentBytes() const override;
    void Apply(std::string_view xcardDocument, const Sink& write) const override;
    // Reads the document's parts on a thread of its own as they come.
    std::unique_ptr<Run> Start() const override;

    const std::string& Path() const { return path_; }
    // From the stylesheet's own <tx:about title="...">description</tx:about>
    // (xmlns:tx="urn:tolvanex:format"); the file's name without its extension when it has
    // none.
    const std::string& Title() const { return title_; }
    const std::string& Description() const { return description_; }

  private:
    struct Compiled;
    Stylesheet(std::string path, std::string folder);

    std::string path_;
    // The real path of the folder it may read from.
    std::string folder_;
    std::string extension_;
    std::string title_;
    std::string description_;
    std::unique_ptr<Compiled> compiled_;
};

// A shipped output format: a stylesheet in the formats folder, known by its file's name
// without ".xsl" (its short name).
struct ShippedFormat {
    std::string name;
    std::string path;
};

// The stylesheets ("NAME.xsl") in the folder, by name, without the parts they include
// ("_NAME.xsl"); none when the folder cannot be listed.
std::vector<ShippedFormat> ShippedFormats(const std::string& folder);

// The folder of the shipped stylesheets, by its real path: "formats" in the program's folder
// when it is there (the build tree), else the installation's, found from the program's
// folder wherever the installation's prefix is: PREFIX/share/tolvanex/formats from the
// command's PREFIX/bin or from the window's program folder PREFIX/lib/tolvanex.
std::string FormatsFolder(const std::string& programFolder);

}  // namespace tolvanex::formats
