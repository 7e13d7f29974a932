// The group creation dialog against a window of the test's own: what a
// click on a camera does to the title and the order numbers, which names it
// refuses (and the notice a taken name gets), and the row it hands the
// window for group.dat. What the window does with the row (group.dat, the
// list) is the window's test (tests/app).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QImage>
#include <QPointer>
#include <QTest>

#include "dialogs_fixture.h"
#include "log_capture.h"
#include "modal_driver.h"
#include "util_class/app_paths.h"
#include "view/CToast.h"
#include "view/QuadWindowCreateWindow.h"

namespace {

using dialogtest::SignedInWindow;

// Fixture helpers for the tests below. The static ones build camera lists, click pictures, type,
// find cells and read or remove toasts. create() drives one whole dialog from a name to "done".
class GroupCreate : public SignedInWindow {
 protected:
  // Cameras "A", "B", ... named "Cam A", "Cam B", ...
  static QList<GroupCamera> cameras(const QString& ids) {
    // Each character of `ids` becomes one camera, so cameras("AB") gives {"A", "Cam A"} and {"B",
    // "Cam B"}. An empty string gives an empty list.
    QList<GroupCamera> list;
    for (const QChar id : ids) list.append({QString(id), QStringLiteral("Cam ") + id});
    return list;
  }

  static void click(QuadWindowCreateWindow& dialog, const QString& ids) {
    for (const QChar id : ids) {
      // Each camera's picture is found by an object name equal to its id.
      MyLabel* picture = dialog.findChild<MyLabel*>(QString(id));
      // An ASSERT inside a void helper returns only from the helper. The test is marked failed,
      // and the remaining ids are not clicked.
      ASSERT_NE(picture, nullptr) << id.toLatin1();
      QTest::mouseClick(picture, Qt::LeftButton);
    }
  }

  // Types `text` key by key (any characters, not only ASCII).
  static void type(QLineEdit& edit, const QString& text) {
    for (const QChar c : text) {
      // Key_unknown with the character as the event text makes the edit insert that character as
      // typed. This holds even where no key code exists for it.
      QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }

  static QuadWindowCreateCell* cell(QuadWindowCreateWindow& dialog, const QString& id) {
    // Linear search by deviceId. It returns nullptr when no cell has that id.
    for (QuadWindowCreateCell* c : dialog.cells) {
      if (c->deviceId == id) return c;
    }
    return nullptr;
  }

  // The texts of the toasts on the screen.
  static QStringList toastTexts() {
    QStringList texts;
    // Toasts are top-level widgets, so they are found here and not among the dialog's children.
    // Hidden ones are skipped, and the text comes from the child label named "toastText".
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* toast = qobject_cast<CToast*>(w);
      if (!toast || !toast->isVisible()) continue;
      if (auto* text = toast->findChild<QLabel*>(QStringLiteral("toastText")))
        texts << text->text();
    }
    return texts;
  }
  static void closeToasts() {
    // Deleting the toasts keeps a toast from an earlier attempt out of later toastTexts() calls.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* toast = qobject_cast<CToast*>(w)) delete toast;
    }
  }

  // Names the group, selects `ids` in that order and clicks "done" on a
  // shown dialog of the cameras `all`. True when the dialog closed.
  bool create(const QString& name, const QString& all, const QString& ids) {
    // The dialog lives on the stack and is destroyed when create() returns.
    QuadWindowCreateWindow dialog(784, 180, cameras(all));
    dialog.show();
    type(dialog.nameEdit, name);
    click(dialog, ids);
    QTest::mouseClick(&dialog.createButton, Qt::LeftButton);
    // A refused "done" leaves the dialog shown, so false means the group was not accepted.
    return !dialog.isVisible();
  }
};

TEST_F(GroupCreate, SelectionOrderReachesTheWindow) {
  QuadWindowCreateWindow dialog(784, 180, cameras("ABC"));
  dialog.show();
  QTest::keyClicks(&dialog.nameEdit, "g");
  // Clicks go in the order C, A, B. The expectations below show that this order, not the list
  // order, is what gets handed on.
  click(dialog, "CAB");
  QTest::mouseClick(&dialog.createButton, Qt::LeftButton);
  EXPECT_FALSE(dialog.isVisible());
  // The dialog closes with result code 0 after "done".
  EXPECT_EQ(dialog.result(), 0);
  const auto added = window_->asked("groupCreateAdd");
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].groupName, QStringLiteral("g"));
  // The window receives the ids joined by commas in click order.
  EXPECT_EQ(added[0].deviceId, QStringLiteral("C,A,B")) << "the group's cameras in that order";
  // Each row is the name followed by four id slots separated by "|". Here "g|C|A|B|" has its
  // fourth slot empty.
  EXPECT_EQ(groupRows(), QStringLiteral("g|C|A|B|\n"));
}

TEST_F(GroupCreate, GroupsOfNoneToFourCameras) {
  const struct {
    const char* name;
    const char* ids;
    const char* row;
  } cases[] = {{"none", "", "none||||"},
               {"one", "D", "one|D|||"},
               {"four", "DBCA", "four|D|B|C|A"}};
  QString expected;
  for (const auto& c : cases) {
    EXPECT_TRUE(create(c.name, "ABCD", c.ids)) << c.name;
    // groupRows() returns every row in creation order, so the expectation accumulates one line per
    // case.
    expected += QLatin1String(c.row) + "\n";
  }
  EXPECT_EQ(groupRows(), expected);
}

TEST_F(GroupCreate, TakenNamesAreRefusedExactly) {
  ASSERT_TRUE(create("Door", "AB", "A"));
  {
    // The capture is scoped to this block, so the count covers only the refused second attempt.
    testsupport::LogCapture log;
    EXPECT_FALSE(create("Door", "AB", "B")) << "the dialog stays open";
    // Only the first "Door" reached the window.
    EXPECT_EQ(window_->count("groupCreateAdd"), 1) << "only the first Door";
    EXPECT_EQ(log.count(QStringLiteral("already exist")), 1);
    // ...and the user is told why, once.
    EXPECT_EQ(toastTexts(), QStringList{
        QStringLiteral("A group named \"Door\" exists already. Please choose another name.")});
    // The toast is removed so it cannot show up in a later check.
    closeToasts();
  }
  // Case and surrounding blanks make other names.
  for (const char* other : {"door", " Door", "Door ", "DOOR"}) {
    EXPECT_TRUE(create(other, "AB", "B")) << other;
  }
  EXPECT_EQ(groupRows(), QStringLiteral("Door|A|||\ndoor|B|||\n Door|B|||\nDoor |B|||\nDOOR|B|||\n"));
}

TEST_F(GroupCreate, NamesAreStoredIntact) {
  const QString names[] = {
      QStringLiteral("Tom's \"front\" door"),
      QStringLiteral("a','','','','');DROP TABLE groups;--"),
      QString::fromUtf8("Wohnzimmer \xE2\x98\x95 \xE5\xAE\xA2\xE5\x8E\x85"),
      QStringLiteral("%s %n \\ ?1 :a"),
  };
  QString expected;
  for (const QString& name : names) {
    // Selecting B then A gives the rows the slots "B|A||" after the name.
    EXPECT_TRUE(create(name, "AB", "BA")) << name.toStdString();
    expected += name + "|B|A||\n";
  }
  // Quotes, SQL-like text, non-ASCII characters, format specifiers and backslashes must all come
  // back unchanged.
  EXPECT_EQ(groupRows(), expected);
}

TEST_F(GroupCreate, NameFieldStopsAtFiftyCharacters) {
  QuadWindowCreateWindow dialog(784, 180, cameras("A"));
  dialog.show();
  // 25 + 26 = 51 characters.
  const QString typed = QString(25, QChar('x')) + QString(26, QChar('y'));  // 51
  type(dialog.nameEdit, typed);
  // The edit keeps only the first 50 characters, and exactly those 50 are stored, followed by four
  // empty slots.
  EXPECT_EQ(dialog.nameEdit.text(), typed.left(50));
  QTest::mouseClick(&dialog.createButton, Qt::LeftButton);
  EXPECT_EQ(groupRows(), typed.left(50) + "||||\n");
}

TEST_F(GroupCreate, TitleCountsAndCellsNumberTheSelection) {
  QuadWindowCreateWindow dialog(784, 180, cameras("ABCD"));
  dialog.show();
  // The title shows the selected count over the limit of four, after two spaces.
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create group  0/4"));
  for (QuadWindowCreateCell* c : dialog.cells) EXPECT_TRUE(c->orderLabel.isHidden());

  // The second click on A deselects it.
  click(dialog, "ABCAD");  // A, B, C selected, A deselected, D selected
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create group  3/4"));
  // selectedIds keeps click order, with the deselected id removed.
  EXPECT_EQ(dialog.selectedIds, (QStringList{"B", "C", "D"}));
  const struct {
    const char* id;
    bool shown;
    const char* number;
  } cells[] = {{"A", false, nullptr}, {"B", true, "2"}, {"C", true, "3"}, {"D", true, "3"}};
  // For each cell, the visibility of its order label is checked, and also the label text where a
  // number is listed.
  for (const auto& c : cells) {
    QuadWindowCreateCell* shown = cell(dialog, c.id);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->orderLabel.isVisible(), c.shown) << c.id;
    if (c.number) {
      EXPECT_EQ(shown->orderLabel.text(), QLatin1String(c.number)) << c.id;
    }
  }
  // Other buttons than the left one select nothing.
  QTest::mouseClick(dialog.findChild<MyLabel*>("A"), Qt::RightButton);
  // A right click on A leaves the selection unchanged.
  EXPECT_EQ(dialog.selectedIds.size(), 3);
}

TEST_F(GroupCreate, FifthCameraWaitsForRoom) {
  QuadWindowCreateWindow dialog(784, 180, cameras("ABCDE"));
  dialog.show();
  // The click on E comes when four are already selected and is ignored.
  click(dialog, "ABCDE");
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create group  4/4"));
  EXPECT_EQ(dialog.selectedIds, (QStringList{"A", "B", "C", "D"}));
  // E was not selected, so it gets no order number.
  EXPECT_TRUE(cell(dialog, "E")->orderLabel.isHidden());

  // The click on B frees a slot. The following click on E appends it at the end, numbered 4.
  click(dialog, "BE");  // deselecting B makes room for E
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Create group  4/4"));
  EXPECT_EQ(dialog.selectedIds, (QStringList{"A", "C", "D", "E"}));
  EXPECT_EQ(cell(dialog, "E")->orderLabel.text(), QStringLiteral("4"));
  EXPECT_TRUE(cell(dialog, "B")->orderLabel.isHidden());
}

// "done" does nothing while the name is empty. The button's style sheet switches colour as the
// name field empties or fills.
TEST_F(GroupCreate, DoneWorksOnlyWhileANameIsGiven) {
  QuadWindowCreateWindow dialog(784, 180, cameras("AB"));
  dialog.show();
  // The empty-name style is recorded here and compared exactly once the field is empty again.
  const QString grey = dialog.createButton.styleSheet();
  EXPECT_TRUE(grey.contains(QLatin1String("#95A5AD"))) << grey.toStdString();
  click(dialog, "A");
  QTest::mouseClick(&dialog.createButton, Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());

  QTest::keyClicks(&dialog.nameEdit, "ab");
  EXPECT_TRUE(dialog.createButton.styleSheet().contains(QLatin1String("#68BF39")));
  // One backspace leaves "a", which is still a name.
  QTest::keyClick(&dialog.nameEdit, Qt::Key_Backspace);
  EXPECT_TRUE(dialog.createButton.styleSheet().contains(QLatin1String("#68BF39")));
  // The second backspace empties the field, and the empty-name style returns.
  QTest::keyClick(&dialog.nameEdit, Qt::Key_Backspace);
  EXPECT_EQ(dialog.createButton.styleSheet(), grey);
  QTest::mouseClick(&dialog.createButton, Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());
  // A refused "done" writes no row.
  EXPECT_EQ(groupRows(), QString());
}

TEST_F(GroupCreate, CellsShowTheStoredPictureElseTheImageFoldersDefault) {
  // Camera A has a stored picture; B has none.
  const QString pictures = window_->folders.userFolder + "device_picture";
  ASSERT_TRUE(QDir().mkpath(pictures));
  QImage stored(64, 32, QImage::Format_RGB32);
  stored.fill(QColor(200, 30, 40));
  ASSERT_TRUE(stored.save(pictures + "/Cam A.jpeg", "JPG"));
  // Default picture used for cameras without a stored one.
  const QImage fallback(app_paths::picture("ic_device_default.png"));
  ASSERT_FALSE(fallback.isNull()) << "the image folder's default picture";
  ASSERT_TRUE(app_paths::picture("").contains("/Orvanta_image/"));

  QuadWindowCreateWindow dialog(784, 180, cameras("AB"));
  const QImage a = cell(dialog, "A")->pictureLabel.pixmap(Qt::ReturnByValue).toImage();
  const QImage b = cell(dialog, "B")->pictureLabel.pixmap(Qt::ReturnByValue).toImage();
  // A picture is shown at 392×176 whatever its source size, here 64×32.
  ASSERT_EQ(a.size(), QSize(392, 176));
  // Checking the centre pixel with a tolerance of 8 allows for JPEG's lossy colours.
  const QColor red = a.pixelColor(196, 88);
  EXPECT_NEAR(red.red(), 200, 8);
  EXPECT_NEAR(red.green(), 30, 8);
  // Both images are compared in RGB32 after the default is scaled the same way. That means
  // ignoring the aspect ratio and using a fast transformation.
  EXPECT_EQ(b.convertToFormat(QImage::Format_RGB32),
            fallback.scaled(392, 176, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                .convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(cell(dialog, "B")->nameLabel.text(), QStringLiteral("Cam B"));
}

// Cells are laid out two per row. With three cameras, A and B fill row 0, C starts row 1, and (1,
// 1) stays empty.
TEST_F(GroupCreate, OddCameraCountLeavesTheLastRowHalfFull) {
  QuadWindowCreateWindow dialog(784, 180, cameras("ABC"));
  const struct {
    const char* id;
    int row, column;
  } places[] = {{"A", 0, 0}, {"B", 0, 1}, {"C", 1, 0}};
  for (const auto& p : places) {
    // The cell's box is located in the grid layout by index, and its row and column are then read
    // back.
    const int index = dialog.cellGrid.indexOf(&cell(dialog, p.id)->box);
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    dialog.cellGrid.getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(row, p.row) << p.id;
    EXPECT_EQ(column, p.column) << p.id;
  }
  EXPECT_EQ(dialog.cellGrid.itemAtPosition(1, 1), nullptr);
  // Two rows give a height of 2 × 232 + 88 = 552.
  EXPECT_EQ(dialog.cellArea.height(), 2 * 232 + 88);
}

TEST_F(GroupCreate, DialogFreesItsCells) {
  // A QPointer turns null when its widget is destroyed. Each part must therefore be null after the
  // dialog is deleted.
  QList<QPointer<QWidget>> parts;
  {
    auto* dialog = new QuadWindowCreateWindow(784, 180, cameras("ABC"));
    for (QuadWindowCreateCell* c : dialog->cells) {
      parts << &c->box << &c->pictureLabel << &c->nameLabel << &c->orderLabel;
    }
    // Run it the way the main window does: modally, until "done".
    auto ran = testsupport::onNextModal<QuadWindowCreateWindow>([](QuadWindowCreateWindow* d) {
      QTest::keyClicks(&d->nameEdit, "freed");
      QTest::mouseClick(d->findChild<MyLabel*>("B"), Qt::LeftButton);
      QTest::mouseClick(&d->createButton, Qt::LeftButton);
    });
    // exec() returns 0 once "done" closes the dialog.
    EXPECT_EQ(dialog->exec(), 0);
    EXPECT_TRUE(*ran);
    delete dialog;
  }
  for (const QPointer<QWidget>& part : parts) EXPECT_TRUE(part.isNull());
  EXPECT_EQ(groupRows(), QStringLiteral("freed|B|||\n"));
}

// The dialog the window opens lists the window's cameras, in their order.
TEST_F(GroupCreate, ListsTheWindowsCamerasInTheirOrder) {
  // Camera ids are deliberately out of sorted order, so the cells must follow the window's list
  // order, not their ids.
  const struct {
    const char* id;
    const char* name;
  } list[] = {{"CAM-3", "Garage"}, {"CAM-1", "Door"}, {"CAM-2", "it's the garden"}};
  // The window's list gets the cameras in the order CAM-3, CAM-1, CAM-2.
  for (const auto& c : list) window_->groupCameras.append({QLatin1String(c.id), QLatin1String(c.name)});
  {
    QuadWindowCreateWindow dialog(784, 180, window_->groupCameras.size());
    ASSERT_EQ(dialog.cells.size(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(dialog.cells[i]->deviceId, QLatin1String(list[i].id));
      EXPECT_EQ(dialog.cells[i]->name, QLatin1String(list[i].name));
      EXPECT_EQ(dialog.cells[i]->nameLabel.text(), QLatin1String(list[i].name));
    }
    dialog.show();
    type(dialog.nameEdit, "front");
    // Selecting CAM-2 then CAM-3 gives the row "front|CAM-2|CAM-3||".
    QTest::mouseClick(dialog.findChild<MyLabel*>("CAM-2"), Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<MyLabel*>("CAM-3"), Qt::LeftButton);
    QTest::mouseClick(&dialog.createButton, Qt::LeftButton);
  }
  // The row was written when "done" was clicked, before the dialog went out of scope.
  EXPECT_EQ(groupRows(), QStringLiteral("front|CAM-2|CAM-3||\n"));
}

}  // namespace
