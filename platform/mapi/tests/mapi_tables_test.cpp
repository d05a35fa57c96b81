// Contents tables: sorting, row reading in steps, row counts.
#include "platform/mapi/tests/mapi_fixture.h"

namespace mapitest {
namespace {

class ContentsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    OpenFolder(u"Inbox", &inbox_);
    // Written out of time order, with names out of both orders; one message
    // has no sender name at all.
    const struct {
      const char16_t* text;
      const char16_t* from;
      uint64_t time;
    } messages[] = {{u"b-second", u"Carol", 200}, {u"c-first", u"Alice", 100}, {u"a-third", u"Bob", 300}};
    for (const auto& m : messages) {
      Ref<IMessage> message;
      AddReceived(inbox_.p, m.text, m.from, m.time, 0, &message);
    }
    // Created directly with two properties, so the sender name is absent rather than empty. Its
    // time of 50 puts it first by time, while its subject puts it last by text.
    Ref<IMessage> bare;
    ASSERT_EQ(inbox_->CreateMessage(nullptr, 0, bare.out()), S_OK);
    SPropValue only[] = {Text(PR_SUBJECT_W, u"d-nameless"), Time(PR_MESSAGE_DELIVERY_TIME, 50)};
    ASSERT_EQ(bare->SetProps(2, only, nullptr), S_OK);
  }

  // Each call opens a new table, so no sort order carries over from the call before. EXPECT is
  // used because ASSERT cannot return from a function that has a result.
  std::vector<std::u16string> Sorted(ULONG tag, ULONG order) {
    Ref<IMAPITable> table;
    EXPECT_EQ(inbox_->GetContentsTable(0, table.out()), S_OK);
    SetColumn(table.p, PR_SUBJECT_W);
    // One sort key, with no categories and none expanded.
    SSortOrderSet sort = {1, 0, 0, {{tag, order}}};
    EXPECT_EQ(table->SortTable(&sort, 0), S_OK);
    return ColumnTexts(table.p);
  }

  Ref<IMAPIFolder> inbox_;
};

// The subjects' first letters give the text order and the times give another, so a table that
// ignored the sort key could not pass both. By time the rows run 50, 100, 200, 300.
TEST_F(ContentsTest, SortsOnOnePropertyInEitherOrder) {
  typedef std::vector<std::u16string> Texts;
  EXPECT_EQ(Sorted(PR_MESSAGE_DELIVERY_TIME, TABLE_SORT_ASCEND),
            (Texts{u"d-nameless", u"c-first", u"b-second", u"a-third"}));
  EXPECT_EQ(Sorted(PR_MESSAGE_DELIVERY_TIME, TABLE_SORT_DESCEND),
            (Texts{u"a-third", u"b-second", u"c-first", u"d-nameless"}));
  EXPECT_EQ(Sorted(PR_SUBJECT_W, TABLE_SORT_ASCEND), (Texts{u"a-third", u"b-second", u"c-first", u"d-nameless"}));
  // A message without the property sorts before every one that has it.
  EXPECT_EQ(Sorted(PR_SENDER_NAME_W, TABLE_SORT_ASCEND),
            (Texts{u"d-nameless", u"c-first", u"a-third", u"b-second"}));
}

// The table keeps its position between calls: asking for 3 rows at a time out of 4 gives 3, then
// 1, then 0.
TEST_F(ContentsTest, RowsAreReadInStepsUpToTheRowCount) {
  Ref<IMAPITable> table;
  ASSERT_EQ(inbox_->GetContentsTable(0, table.out()), S_OK);
  ULONG count = 0;
  ASSERT_EQ(table->GetRowCount(0, &count), S_OK);
  EXPECT_EQ(count, 4u);
  Rows three, rest, none;
  ASSERT_EQ(table->QueryRows(3, 0, &three.set), S_OK);
  EXPECT_EQ(three.set->cRows, 3u);
  // The default columns start with the entry id.
  EXPECT_EQ(three.set->aRow[0].lpProps[0].ulPropTag, PR_ENTRYID);
  ASSERT_EQ(table->QueryRows(3, 0, &rest.set), S_OK);
  EXPECT_EQ(rest.set->cRows, 1u);
  // Reading at the end is a success with an empty row set, not an error.
  ASSERT_EQ(table->QueryRows(3, 0, &none.set), S_OK);
  EXPECT_EQ(none.set->cRows, 0u);
  // A negative count would mean reading backwards; this table refuses it.
  EXPECT_EQ(table->QueryRows(-1, 0, &none.set), E_INVALIDARG);
}

TEST_F(ContentsTest, AnEmptyFolderHasAnEmptyTable) {
  Ref<IMAPIFolder> outbox;
  OpenFolder(u"Outbox", &outbox);
  Ref<IMAPITable> table;
  ASSERT_EQ(outbox->GetContentsTable(0, table.out()), S_OK);
  // Starts at a wrong value, so a call that left count untouched would fail the check.
  ULONG count = 99;
  ASSERT_EQ(table->GetRowCount(0, &count), S_OK);
  EXPECT_EQ(count, 0u);
  Rows rows;
  ASSERT_EQ(table->QueryRows(1, 0, &rows.set), S_OK);
  EXPECT_EQ(rows.set->cRows, 0u);
}

}  // namespace
}  // namespace mapitest
