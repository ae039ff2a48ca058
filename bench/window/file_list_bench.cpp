// Google Benchmark of the file list's operations at 10 and at 100,000 rows, on the list of
// a real main window (offscreen): the cost per operation must not grow with the list.
#include <QApplication>
#include <QTemporaryDir>
#include <string>

#include <benchmark/benchmark.h>

#include "form1.h"
#include "native_text.h"
#include "qt_dialogs.h"

namespace {

using tolvanex::FileListView;

// The window is built once per list size; the benchmark's arguments pick it.
class Window {
  public:
    explicit Window(std::int64_t rows)
        : settings_(folder_.filePath(QStringLiteral("Kelvarin.conf"))),
          form_(dialogs_, settings_, folder_.path()) {
        form_.show();
        for (std::int64_t row = 0; row < rows; ++row) {
            form_.FileList().Add("/home/user/Contacts/Card " + std::to_string(row) + ".vcf");
        }
        QCoreApplication::processEvents();
    }
    FileListView& List() { return form_.FileList(); }

  private:
    QTemporaryDir folder_;
    tolvanex::QtDialogs dialogs_;
    tolvanex::SettingsStore settings_;
    tolvanex::Form1 form_;
};

void AddAndRemoveLast(benchmark::State& state) {
    Window window(state.range(0));
    for (auto _ : state) {
        window.List().Add("/home/user/Contacts/added.vcf");
        window.List().RemoveAt(window.List().Count());
    }
}

// As rows arrive while a scan or a run lets the window process its events.
void AddWithEvents(benchmark::State& state) {
    Window window(state.range(0));
    for (auto _ : state) {
        window.List().Add("/home/user/Contacts/added.vcf");
        QCoreApplication::processEvents();
        state.PauseTiming();
        window.List().RemoveAt(window.List().Count());
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}

void PathAtAndCount(benchmark::State& state) {
    Window window(state.range(0));
    const std::size_t middle = window.List().Count() / 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(window.List().PathAt(middle));
        benchmark::DoNotOptimize(window.List().Count());
    }
}

void SelectedRow(benchmark::State& state) {
    Window window(state.range(0));
    window.List().setCurrentIndex(
        window.List().model()->index(window.List().model()->rowCount() / 2, 0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(window.List().SelectedRow());
    }
}

void RemoveFirstAndAdd(benchmark::State& state) {
    Window window(state.range(0));
    for (auto _ : state) {
        window.List().RemoveAt(1);
        window.List().Add("/home/user/Contacts/moved.vcf");
    }
}

BENCHMARK(AddAndRemoveLast)->Arg(10)->Arg(100000);
BENCHMARK(AddWithEvents)->Arg(10)->Arg(100000);
BENCHMARK(PathAtAndCount)->Arg(10)->Arg(100000);
BENCHMARK(SelectedRow)->Arg(10)->Arg(100000);
BENCHMARK(RemoveFirstAndAdd)->Arg(10)->Arg(100000);

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
