#include "stylesheet.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>
#include <libxml/xmlerror.h>
#include <libxslt/documents.h>
#include <libxslt/imports.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "error_trap.h"
#include "folder_calls.h"
#include "vcard_reader.h"

namespace tolvanex::formats {
namespace {

constexpr char kAboutNamespace[] = "urn:tolvanex:format";
// A stylesheet is a small text; anything far larger is not one.
constexpr off_t kMostStylesheetBytes = off_t{16} << 20;
// The white space that only lays out the xCard document's elements is left out of its tree:
// xCard has no mixed content, and the tree is about half the size without it.
constexpr int kDocumentOptions =
    XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_COMPACT | XML_PARSE_NOBLANKS;
// The tree of an xCard document with the transformation's own nodes takes up to about six
// times the document's bytes (measured on the benchmark corpus); twice that is allowed for,
// so a document is refused before its tree could exhaust the machine's memory.
constexpr std::size_t kTreeBytesPerDocumentByte = 12;

std::size_t PhysicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0
               ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(pageSize)
               : SIZE_MAX;
}

// What libxml2 and libxslt said while one stylesheet was compiled or applied. libxslt words
// an error as a context line ("runtime error: file F line 7 element value-of") and then the
// message; libxml2 hands its errors over whole, with their line.
class Messages {
  public:
    void Add(const char* text) {
        pending_ += text;
        for (std::size_t end = pending_.find('\n'); end != std::string::npos;
             end = pending_.find('\n')) {
            TakeLine(pending_.substr(0, end));
            pending_.erase(0, end + 1);
        }
    }
    void AddParsed(const xmlError& error) {
        if (line_ == 0) {
            line_ = error.line;
        }
        if (parsed_.empty() && error.message != nullptr) {
            parsed_ = Trimmed(error.message);
        }
    }
    // A read that the stylesheet may not make; it says more than libxslt's own message.
    void Refuse(const std::string& text) {
        if (refused_.empty()) {
            refused_ = text;
        }
    }
    bool Empty() const { return refused_.empty() && said_.empty() && parsed_.empty(); }
    // libxml2 may go on without what it could not load; a refused read fails all the same.
    bool Refused() const { return !refused_.empty(); }

    // "Stylesheet error at line N: MESSAGE", the line left out when none was named.
    std::string Description(const std::string& fallback) {
        TakeLine(pending_);
        pending_.clear();
        const std::string& message = !refused_.empty()  ? refused_
                                     : !said_.empty()   ? said_
                                     : !parsed_.empty() ? parsed_
                                                        : fallback;
        const std::string where = line_ > 0 ? " at line " + std::to_string(line_) : std::string();
        return "Stylesheet error" + where + ": " + message;
    }

  private:
    static std::string Trimmed(std::string text) {
        const auto blank = [](unsigned char c) { return c == ' ' || c == '\n' || c == '\t'; };
        while (!text.empty() && blank(text.back())) {
            text.pop_back();
        }
        text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
        return text;
    }

    void TakeLine(const std::string& raw) {
        static const std::regex context(
            R"(^(compilation error|runtime error|runtime warning|warning)\b)");
        static const std::regex named(R"(\bline (\d+)\b)");
        const std::string text = Trimmed(raw);
        std::smatch match;
        if (text.empty()) {
            return;
        }
        if (std::regex_search(text, context)) {
            if (line_ == 0 && std::regex_search(text, match, named)) {
                line_ = std::stoi(match[1].str());
            }
            return;
        }
        if (said_.empty()) {
            said_ = text;
        }
    }

    std::string pending_;
    std::string said_;
    std::string parsed_;
    std::string refused_;
    int line_ = 0;
};

// The folder that the stylesheet in use may read from, and where its messages go: set for
// the length of a compilation or a transformation on this thread.
thread_local const std::string* tAllowedFolder = nullptr;
thread_local Messages* tMessages = nullptr;

// libxml2's and libxslt's own error handlers: what they are told goes to the messages of
// the stylesheet in use on the telling thread, and nowhere when there is none.
extern "C" void CollectMessage(void*, const char* format, ...) {
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    if (tMessages != nullptr) {
        tMessages->Add(text);
    }
}

extern "C" void CollectParsed(void*, xmlErrorPtr error) {
    if (tMessages != nullptr && error != nullptr) {
        tMessages->AddParsed(*error);
    }
}

// Stylesheets are compiled and freed one at a time; compiled ones are applied on any
// number of threads at once, each with a transformation context of its own.
std::mutex gLibraryMutex;
xsltDocLoaderFunc gDefaultLoader = nullptr;
xsltSecurityPrefsPtr gSecurity = nullptr;

// The file path that a URI names, for a plain path or a file: URI; empty for anything else
// (a network address).
std::string LocalPath(const char* uri) {
    const std::string text(uri);
    const std::size_t colon = text.find(':');
    const std::size_t slash = text.find('/');
    if (colon == std::string::npos || (slash != std::string::npos && slash < colon)) {
        return text;
    }
    xmlURIPtr parsed = xmlParseURI(uri);
    std::string path;
    if (parsed != nullptr && parsed->scheme != nullptr &&
        std::string_view(parsed->scheme) == "file" && parsed->path != nullptr &&
        (parsed->server == nullptr || *parsed->server == '\0' ||
         std::string_view(parsed->server) == "localhost")) {
        path = parsed->path;
    }
    xmlFreeURI(parsed);
    return path;
}

// Whether the file is a regular file directly in the allowed folder, its links resolved.
bool ReadAllowed(const char* uri, std::string& path) {
    if (tAllowedFolder == nullptr || uri == nullptr) {
        return false;
    }
    const std::string local = LocalPath(uri);
    char real[PATH_MAX];
    struct stat status {};
    const sys::FolderCalls& calls = sys::CurrentFolderCalls();
    if (local.empty() || calls.realpath(local.c_str(), real) == nullptr ||
        calls.fstatat(AT_FDCWD, real, &status, 0) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    path = real;
    const std::size_t slash = path.rfind('/');
    return path.substr(0, slash == 0 ? 1 : slash) == *tAllowedFolder;
}

void NoteRefusal(const char* uri) {
    if (tMessages == nullptr) {
        return;
    }
    const std::string address = uri != nullptr ? uri : "";
    const char* reason = !address.empty() && LocalPath(address.c_str()).empty()
                             ? "a stylesheet does not read from the network"
                             : "a stylesheet reads only files in its own folder";
    tMessages->Refuse("reading " + address + " is not allowed: " + reason);
}

// Every file that libxml2 reads while a stylesheet is compiled or applied comes through
// here: the stylesheet's own external entities and document type, what it includes and
// imports, the documents that document() reads, and whatever those take in. Each is read
// only when it is a file in the stylesheet's folder; outside a compilation or a
// transformation nothing is read at all.
extern "C" xmlParserInputPtr LoadEntity(const char* url, const char*, xmlParserCtxtPtr context) {
    std::string path;
    if (!ReadAllowed(url, path)) {
        NoteRefusal(url);
        return nullptr;
    }
    return xmlNewInputFromFile(context, path.c_str());
}

extern "C" xmlDocPtr LoadBesideStylesheet(const xmlChar* uri, xmlDictPtr dict, int options,
                                          void* context, xsltLoadType type) {
    std::string path;
    if (!ReadAllowed(reinterpret_cast<const char*>(uri), path)) {
        NoteRefusal(reinterpret_cast<const char*>(uri));
        return nullptr;
    }
    return gDefaultLoader(reinterpret_cast<const xmlChar*>(path.c_str()), dict,
                          options | XML_PARSE_NONET, context, type);
}

extern "C" int CheckFileRead(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value) {
    std::string path;
    if (ReadAllowed(value, path)) {
        return 1;
    }
    NoteRefusal(value);
    return 0;
}

extern "C" int RefuseNetworkRead(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value) {
    NoteRefusal(value);
    return 0;
}

void SetUpLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        exsltRegisterAll();
        gSecurity = xsltNewSecurityPrefs();
        xsltSetSecurityPrefs(gSecurity, XSLT_SECPREF_READ_FILE, CheckFileRead);
        xsltSetSecurityPrefs(gSecurity, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
        xsltSetSecurityPrefs(gSecurity, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
        xsltSetSecurityPrefs(gSecurity, XSLT_SECPREF_READ_NETWORK, RefuseNetworkRead);
        xsltSetSecurityPrefs(gSecurity, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
        // Includes and imports are checked by the default preferences while compiling.
        xsltSetDefaultSecurityPrefs(gSecurity);
        gDefaultLoader = xsltDocDefaultLoader;
        xsltSetLoaderFunc(LoadBesideStylesheet);
        xmlSetExternalEntityLoader(LoadEntity);
        xsltSetGenericErrorFunc(nullptr, CollectMessage);
    });
}

// One compilation or transformation on this thread, with the stylesheet's folder and its
// messages. libxml2 keeps its error handlers for each thread.
class ThreadUse {
  public:
    ThreadUse(const std::string& folder, Messages& messages) {
        SetUpLibrary();
        tAllowedFolder = &folder;
        tMessages = &messages;
        xmlSetGenericErrorFunc(nullptr, CollectMessage);
        xmlSetStructuredErrorFunc(nullptr, CollectParsed);
    }
    ~ThreadUse() {
        tAllowedFolder = nullptr;
        tMessages = nullptr;
    }
    ThreadUse(const ThreadUse&) = delete;
    ThreadUse& operator=(const ThreadUse&) = delete;
};

// Holds the library for one compilation or for freeing a stylesheet.
class LibraryUse {
  public:
    LibraryUse(const std::string& folder, Messages& messages)
        : lock_(gLibraryMutex), use_(folder, messages) {}

  private:
    std::lock_guard<std::mutex> lock_;
    ThreadUse use_;
};

// Hands what libxml2 writes out to a sink, keeping the sink's failure to raise it again.
struct SinkOutput {
    const DocumentTransform::Sink* write = nullptr;
    std::exception_ptr failure;
};

extern "C" int WriteToSink(void* context, const char* bytes, int size) {
    auto* output = static_cast<SinkOutput*>(context);
    try {
        (*output->write)(std::string_view(bytes, static_cast<std::size_t>(size)));
        return size;
    } catch (...) {
        output->failure = std::current_exception();
        return -1;
    }
}

struct DocumentFree {
    void operator()(xmlDocPtr document) const { xmlFreeDoc(document); }
};
struct ContextFree {
    void operator()(xsltTransformContextPtr context) const { xsltFreeTransformContext(context); }
};
using Document = std::unique_ptr<xmlDoc, DocumentFree>;

std::string Text(const xmlChar* text) {
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// The text with every run of white space made one space, trimmed.
std::string Collapsed(const std::string& text) {
    std::istringstream words(text);
    std::string word;
    std::string collapsed;
    while (words >> word) {
        collapsed += (collapsed.empty() ? "" : " ") + word;
    }
    return collapsed;
}

std::string ExtensionOf(xsltStylesheetPtr style) {
    const xmlChar* method = nullptr;
    const xmlChar* mediaType = nullptr;
    XSLT_GET_IMPORT_PTR(method, style, method);
    XSLT_GET_IMPORT_PTR(mediaType, style, mediaType);
    const std::string name = Text(method);
    if (name == "html") {
        return ".html";
    }
    if (name == "text") {
        return Text(mediaType) == "text/csv" ? ".csv" : ".txt";
    }
    return ".xml";
}

std::string StemOf(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The bytes of the stylesheet's file, which must be a regular file of reasonable size.
std::string ReadStylesheetFile(const std::string& path) {
    struct stat status {};
    if (sys::CurrentFolderCalls().fstatat(AT_FDCWD, path.c_str(), &status, 0) != 0) {
        ThrowErrno(errno, path);
    }
    if (!S_ISREG(status.st_mode)) {
        throw Failure("Not a stylesheet file", path);
    }
    if (status.st_size > kMostStylesheetBytes) {
        throw Failure("Too large for a stylesheet", path);
    }
    return ReadFileBytes(path);
}

}  // namespace

struct Stylesheet::Compiled {
    xsltStylesheetPtr style = nullptr;
    ~Compiled() { xsltFreeStylesheet(style); }
};

Stylesheet::Stylesheet(std::string path, std::string folder)
    : path_(std::move(path)), folder_(std::move(folder)), compiled_(std::make_unique<Compiled>()) {}

Stylesheet::~Stylesheet() {
    Messages messages;
    const LibraryUse use(folder_, messages);
    compiled_.reset();
}

std::shared_ptr<const Stylesheet> Stylesheet::Load(const std::string& path) {
    const std::string bytes = ReadStylesheetFile(path);
    char real[PATH_MAX];
    if (sys::CurrentFolderCalls().realpath(path.c_str(), real) == nullptr) {
        ThrowErrno(errno, path);
    }
    const std::string realPath = real;
    const std::size_t slash = realPath.rfind('/');
    std::shared_ptr<Stylesheet> stylesheet(
        new Stylesheet(path, realPath.substr(0, slash == 0 ? 1 : slash)));
    Messages messages;
    const LibraryUse use(stylesheet->folder_, messages);
    // The real path is its base, so that what it includes is found beside it.
    Document document(xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), realPath.c_str(),
                                    nullptr, XSLT_PARSE_OPTIONS | XML_PARSE_NONET));
    if (!document || messages.Refused()) {
        throw Failure(messages.Description("not a well-formed XML document"), path);
    }
    xsltStylesheetPtr style = xsltParseStylesheetDoc(document.get());
    if (style == nullptr) {
        throw Failure(messages.Description("not an XSLT stylesheet"), path);
    }
    // The compiled stylesheet owns the document from here.
    document.release();
    stylesheet->compiled_->style = style;
    if (style->errors > 0 || messages.Refused()) {
        throw Failure(messages.Description("the stylesheet does not compile"), path);
    }
    stylesheet->extension_ = ExtensionOf(style);
    stylesheet->title_ = StemOf(path);
    const xmlNode* root = xmlDocGetRootElement(style->doc);
    for (xmlNode* node = root != nullptr ? root->children : nullptr; node != nullptr;
         node = node->next) {
        if (node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
            Text(node->ns->href) == kAboutNamespace && Text(node->name) == "about") {
            xmlChar* title = xmlGetProp(node, reinterpret_cast<const xmlChar*>("title"));
            xmlChar* description = xmlNodeGetContent(node);
            if (!Collapsed(Text(title)).empty()) {
                stylesheet->title_ = Collapsed(Text(title));
            }
            stylesheet->description_ = Collapsed(Text(description));
            xmlFree(title);
            xmlFree(description);
            break;
        }
    }
    return stylesheet;
}

std::size_t Stylesheet::MostDocumentBytes() const {
    return std::min(kMostTransformedBytes, PhysicalMemory() / kTreeBytesPerDocumentByte);
}

namespace {

// Transforms the document with the stylesheet and writes the result out through write.
// Failures name path; the messages go to the stylesheet's folder's use on this thread.
void TransformAndWrite(xsltStylesheetPtr style, const std::string& path, const std::string& folder,
                       xmlDocPtr document, const DocumentTransform::Sink& write) {
    Messages messages;
    const ThreadUse use(folder, messages);
    std::unique_ptr<xsltTransformContext, ContextFree> context(
        xsltNewTransformContext(style, document));
    if (!context) {
        throw Failure(kTooLargeToTransformDescription, path);
    }
    xsltSetCtxtSecurityPrefs(gSecurity, context.get());
    xsltSetTransformErrorFunc(context.get(), &messages, CollectMessage);
    Document result(
        xsltApplyStylesheetUser(style, document, nullptr, nullptr, nullptr, context.get()));
    if (!result || context->state != XSLT_STATE_OK || messages.Refused()) {
        throw Failure(messages.Description("the transformation failed"), path);
    }
    // An empty result writes nothing, not even a declaration.
    if (result->children == nullptr) {
        return;
    }
    // Written out in the encoding of xsl:output, UTF-8 as it stands.
    const xmlChar* encoding = nullptr;
    XSLT_GET_IMPORT_PTR(encoding, style, encoding);
    xmlCharEncodingHandlerPtr encoder =
        encoding != nullptr ? xmlFindCharEncodingHandler(reinterpret_cast<const char*>(encoding))
                            : nullptr;
    if (encoder != nullptr && std::string_view(encoder->name) == "UTF-8") {
        encoder = nullptr;
    }
    SinkOutput output{&write, nullptr};
    xmlOutputBufferPtr buffer = xmlOutputBufferCreateIO(WriteToSink, nullptr, &output, encoder);
    if (buffer == nullptr) {
        throw Failure(kTooLargeToTransformDescription, path);
    }
    const int saved = xsltSaveResultTo(buffer, result.get(), style);
    const int closed = xmlOutputBufferClose(buffer);
    if (output.failure) {
        std::rethrow_exception(output.failure);
    }
    if (saved < 0 || closed < 0) {
        throw Failure(messages.Description("the result could not be written out"), path);
    }
}

// A document read on a thread of its own as its parts come, so that reading it overlaps the
// building of its records; it is transformed on the thread that finishes it.
class ReadingRun final : public DocumentTransform::Run {
  public:
    ReadingRun(xsltStylesheetPtr style, const std::string& path, const std::string& folder)
        : style_(style), path_(path), folder_(folder), reader_([this] { Read(); }) {}

    ~ReadingRun() override {
        End(true);
        if (reader_.joinable()) {
            reader_.join();
        }
    }
    ReadingRun(const ReadingRun&) = delete;
    ReadingRun& operator=(const ReadingRun&) = delete;

    void Add(std::string&& part) override {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            parts_.push_back(std::move(part));
        }
        changed_.notify_one();
    }

    void Finish(const DocumentTransform::Sink& write) override {
        End(false);
        reader_.join();
        if (!document_) {
            throw Failure(kTooLargeToTransformDescription, path_);
        }
        TransformAndWrite(style_, path_, folder_, document_.get(), write);
    }

  private:
    void End(bool abandoned) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            ended_ = true;
            abandoned_ = abandoned_ || abandoned;
        }
        changed_.notify_one();
    }

    // Parses the parts in order until the run ends; the document is kept only when it was
    // read whole (the xCard is well-formed, so a failure means memory ran out).
    void Read() {
        Messages messages;
        const ThreadUse use(folder_, messages);
        xmlParserCtxtPtr parser = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr);
        bool failed = parser == nullptr || xmlCtxtUseOptions(parser, kDocumentOptions) != 0;
        bool abandoned = false;
        for (;;) {
            std::string part;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return ended_ || !parts_.empty(); });
                abandoned = abandoned_;
                if (abandoned || parts_.empty()) {
                    break;
                }
                part = std::move(parts_.front());
                parts_.pop_front();
            }
            failed = failed || xmlParseChunk(parser, part.data(), static_cast<int>(part.size()),
                                             0) != XML_ERR_OK;
        }
        if (parser == nullptr) {
            return;
        }
        failed = failed || abandoned || xmlParseChunk(parser, nullptr, 0, 1) != XML_ERR_OK ||
                 parser->wellFormed == 0;
        Document document(parser->myDoc);
        parser->myDoc = nullptr;
        xmlFreeParserCtxt(parser);
        if (!failed) {
            document_ = std::move(document);
        }
    }

    xsltStylesheetPtr style_;
    const std::string& path_;
    const std::string& folder_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> parts_;
    bool ended_ = false;
    bool abandoned_ = false;
    Document document_;
    std::thread reader_;
};

}  // namespace

void Stylesheet::Apply(std::string_view xcardDocument, const Sink& write) const {
    if (xcardDocument.size() > MostDocumentBytes()) {
        throw Failure(kTooLargeToTransformDescription, path_);
    }
    Document document;
    {
        Messages messages;
        const ThreadUse use(folder_, messages);
        document.reset(xmlReadMemory(xcardDocument.data(), static_cast<int>(xcardDocument.size()),
                                     nullptr, "UTF-8", kDocumentOptions));
    }
    if (!document) {
        throw Failure(kTooLargeToTransformDescription, path_);
    }
    TransformAndWrite(compiled_->style, path_, folder_, document.get(), write);
}

std::unique_ptr<DocumentTransform::Run> Stylesheet::Start() const {
    return std::make_unique<ReadingRun>(compiled_->style, path_, folder_);
}

std::vector<ShippedFormat> ShippedFormats(const std::string& folder) {
    std::vector<ShippedFormat> formats;
    const sys::FolderCalls& calls = sys::CurrentFolderCalls();
    DIR* listing = calls.opendir(folder.c_str());
    if (listing == nullptr) {
        return formats;
    }
    while (const dirent* entry = calls.readdir(listing)) {
        const std::string name = entry->d_name;
        // A name that starts with "_" is a part that formats include, not a format.
        if (name.size() > 4 && name.ends_with(".xsl") && name.front() != '.' &&
            name.front() != '_') {
            formats.push_back({name.substr(0, name.size() - 4), folder + "/" + name});
        }
    }
    calls.closedir(listing);
    std::sort(formats.begin(), formats.end(),
              [](const ShippedFormat& a, const ShippedFormat& b) { return a.name < b.name; });
    return formats;
}

std::string FormatsFolder(const std::string& programFolder) {
    const std::string candidates[] = {
        programFolder + "/formats",
        programFolder + "/" TOLVANEX_FORMATS_FROM_COMMAND,
        programFolder + "/" TOLVANEX_FORMATS_FROM_WINDOW,
    };
    const sys::FolderCalls& calls = sys::CurrentFolderCalls();
    for (const std::string& candidate : candidates) {
        char real[PATH_MAX];
        struct stat status {};
        if (calls.realpath(candidate.c_str(), real) != nullptr &&
            calls.fstatat(AT_FDCWD, real, &status, 0) == 0 && S_ISDIR(status.st_mode)) {
            return real;
        }
    }
    return candidates[1];
}

}  // namespace tolvanex::formats
