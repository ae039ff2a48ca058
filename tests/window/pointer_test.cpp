#include <QLineEdit>
#include <QTimer>
#include <QTreeView>

#include "window_fixture.h"

namespace tolvanex {
namespace {

using testing::WindowTest;

using PointerTest = WindowTest;

struct Move {
    const char* over;  // a control's name, or "Form1" for the window background
    QPoint at;         // in that control; (0, 0) for its centre
    Pointer expected;
};

TEST_F(PointerTest, ButtonsShowTheHandAndTheBackgroundFramesAndListTheArrow) {
    Form1& form = Open();
    const Move moves[] = {
        {"PushButton2", {}, Pointer::Custom},
        {"Form1", {3, 3}, Pointer::Arrow},
        {"PushButton9", {}, Pointer::Custom},
        {"Frame2", {510, 62}, Pointer::Arrow},
        {"PushButton1", {}, Pointer::Custom},
        // The option buttons and the text box have no pointer handler.
        {"Option1", {}, Pointer::Custom},
        {"Check1", {}, Pointer::Custom},
        {"Text1", {}, Pointer::Custom},
        {"ProgressBar1", {}, Pointer::Custom},
        {"Frame5", {500, 110}, Pointer::Arrow},
        {"PushButton7", {}, Pointer::Custom},
        {"Frame6", {450, 5}, Pointer::Arrow},
        {"PushButton3", {}, Pointer::Custom},
        {"ListView1", {100, 100}, Pointer::Arrow},
        {"PushButton5", {}, Pointer::Custom},
    };
    for (const Move& move : moves) {
        QWidget* control = std::string(move.over) == "Form1" ? &form : Find(move.over);
        if (auto* list = qobject_cast<QTreeView*>(control)) {
            control = list->viewport();
        }
        QTest::mouseMove(control, move.at.isNull() ? control->rect().center() : move.at);
        EXPECT_EQ(form.PointerShape(), move.expected) << move.over;
    }
    // Without a hand picture beside the program the custom shape is Qt's pointing hand.
    EXPECT_EQ(form.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(PointerTest, DuringARunTheHourglassStaysWhereverThePointerGoes) {
    testing::WriteBytes(folder / "cards/a.vcf", "FN:A\n");
    Form1& form = Open();
    form.FileList().Add(folder / "cards/a.vcf");
    Find<QLineEdit>("Text1")->setText(FromNative(folder.Path()));
    std::vector<Pointer> shapes;
    // Runs while the run lets the window process its events.
    QTimer::singleShot(0, [&] {
        for (const char* name : {"PushButton2", "Frame2", "ListView1", "PushButton9"}) {
            QWidget* control = Find(name);
            if (auto* list = qobject_cast<QTreeView*>(control)) {
                control = list->viewport();
            }
            QTest::mouseMove(control, control->rect().center() + QPoint(0, 1));
            shapes.push_back(form.PointerShape());
        }
    });
    Click("PushButton2");
    EXPECT_EQ(shapes, std::vector<Pointer>(4, Pointer::Hourglass));
    EXPECT_EQ(form.PointerShape(), Pointer::Arrow);
}

}  // namespace
}  // namespace tolvanex
