// Times BuildContactElements alone: every file of the corpus is read into memory before
// the first timing, so neither the disk nor ReadFileText is in the figures.
//
// The corpus is every *.vcf file under the folder named by TOLVANEX_BENCH_CORPUS, or under
// bench/corpus/normal (written by bench/generate_corpus.py) when that is not set. Bytes
// processed are the source texts' sizes: one byte per code-page character, two per UTF-16
// code unit.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "contact_record.h"
#include "vcard_reader.h"

namespace {

std::string CorpusFolder() {
    const char* folder = std::getenv("TOLVANEX_BENCH_CORPUS");
    return folder != nullptr && *folder != '\0' ? folder : TOLVANEX_DEFAULT_BENCH_CORPUS;
}

const std::vector<tolvanex::SourceText>& CorpusTexts() {
    static const std::vector<tolvanex::SourceText> texts = [] {
        std::vector<tolvanex::SourceText> read;
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(CorpusFolder(), error), end;
             !error && it != end; it.increment(error)) {
            if (it->is_regular_file() && it->path().extension() == ".vcf") {
                read.push_back(tolvanex::ReadFileText(it->path().string()));
            }
        }
        return read;
    }();
    return texts;
}

std::int64_t SizeInBytes(const tolvanex::SourceText& text) {
    return std::visit(
        [](const auto& units) {
            return static_cast<std::int64_t>(units.size() * sizeof(units[0]));
        },
        text);
}

enum class Encoding { Any, CodePage, Utf16 };

bool HasEncoding(const tolvanex::SourceText& text, Encoding encoding) {
    switch (encoding) {
        case Encoding::CodePage:
            return std::holds_alternative<std::string>(text);
        case Encoding::Utf16:
            return std::holds_alternative<std::u16string>(text);
        case Encoding::Any:
            break;
    }
    return true;
}

void BM_BuildContactElements(benchmark::State& state, Encoding encoding) {
    std::vector<const tolvanex::SourceText*> texts;
    std::int64_t bytes = 0;
    for (const tolvanex::SourceText& text : CorpusTexts()) {
        if (HasEncoding(text, encoding)) {
            texts.push_back(&text);
            bytes += SizeInBytes(text);
        }
    }
    if (texts.empty()) {
        static const std::string message =
            "no matching *.vcf file under " + CorpusFolder() +
            " (run bench/generate_corpus.py or set TOLVANEX_BENCH_CORPUS)";
        state.SkipWithError(message.c_str());
        return;
    }
    for (auto _ : state) {
        for (const tolvanex::SourceText* text : texts) {
            benchmark::DoNotOptimize(tolvanex::BuildContactElements(*text));
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["files"] = static_cast<double>(texts.size());
}

BENCHMARK_CAPTURE(BM_BuildContactElements, all, Encoding::Any)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildContactElements, code_page, Encoding::CodePage)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildContactElements, utf16, Encoding::Utf16)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
