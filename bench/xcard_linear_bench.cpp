// The xCard writer against the standard reading on the two cards that once made it slow,
// each held in memory and read whole (ReadCards, base64 kept for xCard and dropped for the
// standard reading, as the conversions do):
//   Labels  one card with n home addresses and n LABEL lines, every other one for a work
//           address that the card does not have, so that it looks through all of them;
//   Groups  one card with n grouped telephone lines, item1.TEL to itemN.TEL.
// Each runs with n = 3,000, 12,000, 48,000 and 192,000. The xCard side is to take at most three
// times the standard side's time on the same card, and both are to grow in step with n.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "card_reader.h"
#include "standard_record.h"
#include "xcard_writer.h"
#include "xml_tree.h"

namespace {

std::string LabelsCard(std::int64_t n) {
    std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Many Addresses\r\n";
    for (std::int64_t i = 0; i < n; ++i) {
        const std::string number = std::to_string(i);
        card += "ADR;TYPE=HOME:;;" + number + " Main St;Town;;" + number + ";Land\r\n";
    }
    for (std::int64_t i = 0; i < n; ++i) {
        const std::string number = std::to_string(i);
        const char* type = i % 2 == 0 ? "HOME" : "WORK";
        card += std::string("LABEL;TYPE=") + type + ":" + number + " Main St\\nTown\r\n";
    }
    return card + "END:VCARD\r\n";
}

std::string GroupsCard(std::int64_t n) {
    std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Many Groups\r\n";
    for (std::int64_t i = 1; i <= n; ++i) {
        card += "item" + std::to_string(i) + ".TEL:+1 555 " + std::to_string(i) + "\r\n";
    }
    return card + "END:VCARD\r\n";
}

// The rooms of the reading and the writing are kept from one iteration to the next, as a
// conversion keeps them from one file to the next.
void Standard(benchmark::State& state, const std::string& file) {
    tolvanex::CardReadingRoom readingRoom;
    for (auto _ : state) {
        std::string document(tolvanex::kStandardDocumentStart);
        tolvanex::ReadCards(
            file, tolvanex::Base64Values::Drop,
            [&](tolvanex::Card&& card) { tolvanex::AppendStandardRecord(document, card); }, {},
            &readingRoom);
        benchmark::DoNotOptimize(document.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}

void XCard(benchmark::State& state, const std::string& file) {
    tolvanex::CardReadingRoom readingRoom;
    tolvanex::XmlRoom xmlRoom;
    tolvanex::XCardRoom room;
    for (auto _ : state) {
        tolvanex::XmlOut xml(xmlRoom);
        tolvanex::ReadCards(
            file, tolvanex::Base64Values::Keep,
            [&](tolvanex::Card&& card) { tolvanex::AppendXCard(xml, card, room); }, {},
            &readingRoom);
        std::string document;
        xml.MoveTo(document);
        benchmark::DoNotOptimize(document.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}

void BM_LabelsStandard(benchmark::State& state) {
    Standard(state, LabelsCard(state.range(0)));
}
void BM_LabelsXCard(benchmark::State& state) {
    XCard(state, LabelsCard(state.range(0)));
}
void BM_GroupsStandard(benchmark::State& state) {
    Standard(state, GroupsCard(state.range(0)));
}
void BM_GroupsXCard(benchmark::State& state) {
    XCard(state, GroupsCard(state.range(0)));
}

constexpr std::int64_t kSizes[] = {3000, 12000, 48000, 192000};

void Sizes(benchmark::internal::Benchmark* benchmark) {
    for (const std::int64_t n : kSizes) {
        benchmark->Arg(n);
    }
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_LabelsStandard)->Apply(Sizes);
BENCHMARK(BM_LabelsXCard)->Apply(Sizes);
BENCHMARK(BM_GroupsStandard)->Apply(Sizes);
BENCHMARK(BM_GroupsXCard)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
