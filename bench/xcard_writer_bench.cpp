// The xCard writer alone: every card of the corpus is read once, before the timing, and
// each iteration writes them all as one combined xCard document. The reading and the disk
// are not in the figure; bytes processed are the document's size.
//
// The corpus is every *.vcf file under the folder named by TOLVANEX_BENCH_CORPUS, or under
// bench/corpus/normal (written by bench/generate_corpus.py) when that is not set.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "card.h"
#include "card_reader.h"
#include "xcard_writer.h"

namespace {

std::string CorpusFolder() {
    const char* folder = std::getenv("TOLVANEX_BENCH_CORPUS");
    return folder != nullptr && *folder != '\0' ? folder : TOLVANEX_DEFAULT_BENCH_CORPUS;
}

std::vector<tolvanex::Card> CorpusCards() {
    std::vector<tolvanex::Card> cards;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(CorpusFolder(), error), end;
         !error && it != end; it.increment(error)) {
        if (!it->is_regular_file() || it->path().extension() != ".vcf") {
            continue;
        }
        std::ifstream in(it->path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        tolvanex::ReadCards(bytes, tolvanex::Base64Values::Keep,
                            [&cards](tolvanex::Card&& card) { cards.push_back(std::move(card)); });
    }
    return cards;
}

void BM_XCardWriter(benchmark::State& state) {
    const std::vector<tolvanex::Card> cards = CorpusCards();
    if (cards.empty()) {
        static const std::string message = "no card in any *.vcf file under " + CorpusFolder();
        state.SkipWithError(message.c_str());
        return;
    }
    // The document keeps its memory from one iteration to the next, so that the figure is
    // the writer's and not the first touch of fresh pages.
    // So do the writer's rooms.
    std::string document;
    tolvanex::XmlRoom xmlRoom;
    tolvanex::XCardRoom room;
    std::size_t documentBytes = 0;
    for (auto _ : state) {
        document.assign(tolvanex::kXCardDocumentStart);
        tolvanex::XmlOut xml(xmlRoom);
        for (const tolvanex::Card& card : cards) {
            tolvanex::AppendXCard(xml, card, room);
        }
        xml.MoveTo(document);
        document.append(tolvanex::kXCardDocumentEnd);
        documentBytes = document.size();
        benchmark::DoNotOptimize(document.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(documentBytes));
    state.counters["cards"] = static_cast<double>(cards.size());
}

BENCHMARK(BM_XCardWriter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
