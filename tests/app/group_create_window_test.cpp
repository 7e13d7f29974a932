// The main window's side of group creation: the row the creation dialog
// hands it (groupCreateAdd) reaches group.dat as it was handed (read back
// with the sqlite3 shell), in the order handed, names of any characters
// intact; the group list is told once per group, and the group's name is
// taken from then on.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "event/group_creation.h"
#include "signed_in_window.h"

namespace {

using GroupCreateWindow = apptest::SignedInWindow;

TEST_F(GroupCreateWindow, HandedRowsReachTheGroupFileIntact) {
  const struct {
    QString name;
    QStringList ids;
    const char* row;  // as stored, after the name
  } groups[] = {
      {QStringLiteral("g"), {"C", "A", "B"}, "|C|A|B|"},
      {QStringLiteral("none"), {}, "||||"},
      {QStringLiteral("four"), {"D", "B", "C", "A"}, "|D|B|C|A"},
      {QStringLiteral("Tom's \"front\" door"), {"B", "A"}, "|B|A||"},
      {QStringLiteral("a','','','','');DROP TABLE groups;--"), {"B", "A"}, "|B|A||"},
      {QString::fromUtf8("Wohnzimmer \xE2\x98\x95 \xE5\xAE\xA2\xE5\x8E\x85"), {"B"}, "|B|||"},
      {QStringLiteral("%s %n \\ ?1 :a"), {"A"}, "|A|||"},
      // Case and surrounding blanks make other names.
      {QStringLiteral(" g"), {"A"}, "|A|||"},
      {QStringLiteral("G"), {"A"}, "|A|||"},
  };
  QSignalSpy update(window_, SIGNAL(quadWindow_devicelistUpdate()));
  QString expected;
  QStringList names;
  for (const auto& g : groups) {
    QuadWindowDevice_local_file_node row = groupRow(g.name, g.ids);
    QList<QString> ids = g.ids;
    window_->groupCreateAdd(row, ids);
    expected += g.name + QLatin1String(g.row) + "\n";
    names << g.name;
    EXPECT_EQ(update.count(), names.size()) << g.name.toStdString();
  }
  EXPECT_EQ(groupRows(), expected);
  EXPECT_EQ(window_->groupCreateExistingNames(), names);
}

}  // namespace
