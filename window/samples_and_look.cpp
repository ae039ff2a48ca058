// The main window's side of the sample files and of the program's look: the startup steps
// that apply the skin, set the application title and record the samples, and the
// "Load Sample/Example Files" button.
#include "application_title.h"
#include "error_locations.h"
#include "form1.h"
#include "native_text.h"
#include "sample_files.h"
#include "skin.h"

namespace tolvanex {
namespace {

// The one step of loading the samples, as its error reports number it.
constexpr int kLoadSamplesStep = 100;

}  // namespace

void Form1::ApplySkin() {
    tolvanex::ApplySkin(*this, ToNative(programFolder_), skinFramework1_);
}

void Form1::SetApplicationTitle() {
    applicationTitle_ = ApplicationTitleFor(QString::fromLatin1(kProductName));
}

void Form1::RecordSampleFiles() {
    tolvanex::RecordSampleFilesAtStartup(ToNative(programFolder_), settings_, [this] { Yield(); });
}

void Form1::PushButton3_Click() {
    RunAbandonable([this] {
        ErrorTrap trap(location::kPushButton3Click, ReportForm::Full, reporter_);
        trap.Step(kLoadSamplesStep, [&] {
            SampleLoadHooks hooks;
            hooks.add = [this](const std::string& path) { fileList_->AddOnce(path); };
            hooks.askYesNo = [this](const std::string& question) {
                return dialogs_.Question(this, applicationTitle_, FromNative(question));
            };
            hooks.openFolder = [this](const std::string& folder) {
                return dialogs_.OpenFolder(FromNative(folder));
            };
            hooks.message = [this](const std::string& text) { ShowMessage(FromNative(text)); };
            hooks.yield = [this] { Yield(); };
            LoadSampleFiles(fileList_->Rows(), settings_, ToNative(programFolder_), hooks);
        });
    });
}

}  // namespace tolvanex
