// Tables: a snapshot of row ids taken when the table is made (and again when
// it is sorted), read column by column as the rows are queried.
#include <algorithm>
#include <new>

#include "platform/mapi/com_object.h"
#include "platform/mapi/objects.h"

namespace mapi {
namespace {

// Keeps cursor_ at or below rows_.size(), which QueryRows relies on when it subtracts the two. The
// row list stays fixed between sorts, while the cells are read anew at each query.
class Table : public ComObject<IMAPITable> {
 public:
  Table(std::function<std::vector<int64_t>()> list, PropReader read, std::vector<ULONG> columns)
      : ComObject({&kIID_IMAPITable}), list_(std::move(list)), read_(std::move(read)), columns_(std::move(columns)) {
    rows_ = list_();
  }

  HRESULT STDMETHODCALLTYPE SetColumns(LPSPropTagArray columns, ULONG flags) override {
    if (!columns || columns->cValues == 0) return E_INVALIDARG;
    // Takes effect at the next QueryRows; the row list and the cursor stay as they are.
    columns_.assign(columns->aulPropTag, columns->aulPropTag + columns->cValues);
    return S_OK;
  }

  // One sort key; the cursor goes back to the first row.
  HRESULT STDMETHODCALLTYPE SortTable(LPSSortOrderSet sort, ULONG flags) override {
    if (!sort || sort->cSorts > 1 || sort->cCategories != 0) return sort ? MAPI_E_NO_SUPPORT : E_INVALIDARG;
    rows_ = list_();
    cursor_ = 0;
    // With no sort key the call still does something: it takes the row list afresh, in list order,
    // and rewinds.
    if (sort->cSorts == 0) return S_OK;
    const ULONG tag = sort->aSort[0].ulPropTag;
    const bool descending = sort->aSort[0].ulOrder == TABLE_SORT_DESCEND;
    if (sort->aSort[0].ulOrder != TABLE_SORT_ASCEND && !descending) return E_INVALIDARG;
    std::vector<std::pair<PropValue, int64_t>> keyed;
    for (int64_t id : rows_) {
      PropValue key;
      // A row without the sort property is kept and sorted by its not-found value, so keyed has
      // one entry for each row and the write-back below fills all of rows_.
      if (!read_(id, tag, &key)) key = NotFoundProp(tag);
      keyed.emplace_back(std::move(key), id);
    }
    // Rows with equal keys keep their list order in both directions, because descending flips the
    // comparison instead of reversing the result.
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
      const int order = CompareProps(a.first, b.first);
      return descending ? order > 0 : order < 0;
    });
    for (size_t i = 0; i < keyed.size(); ++i) rows_[i] = keyed[i].second;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE QueryRows(LONG row_count, ULONG flags, LPSRowSet* rows) override {
    if (!rows || row_count < 0) return E_INVALIDARG;
    *rows = nullptr;
    // With 5 rows and the cursor at 3, a request for 10 takes 2. The next request takes 0 and
    // still returns S_OK, so an empty row set marks the end of the table.
    const size_t left = rows_.size() - cursor_;
    const size_t take = std::min(left, static_cast<size_t>(row_count));
    void* block = nullptr;
    HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(sizeof(SRowSet) + take * sizeof(SRow)), &block);
    if (FAILED(hr)) return hr;
    auto* set = static_cast<SRowSet*>(block);
    // cRows counts only the finished rows, so FreeProws on the failure path never touches an
    // lpProps that was not filled in.
    set->cRows = 0;
    for (size_t i = 0; i < take; ++i) {
      hr = ReadRow(rows_[cursor_ + i], &set->aRow[i]);
      if (FAILED(hr)) {
        FreeProws(set);
        return hr;
      }
      set->cRows = static_cast<ULONG>(i + 1);
    }
    // Moved only after every row was built; a failed call leaves the cursor where it was.
    cursor_ += take;
    *rows = set;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetRowCount(ULONG flags, ULONG* count) override {
    if (!count) return E_INVALIDARG;
    *count = static_cast<ULONG>(rows_.size());
    return S_OK;
  }

 private:
  HRESULT ReadRow(int64_t id, SRow* row) {
    std::vector<PropValue> values(columns_.size());
    for (size_t c = 0; c < columns_.size(); ++c) {
      // A missing property becomes a not-found value in its own slot, so cell c of a row belongs
      // to column c whatever the row lacks.
      if (!read_(id, columns_[c], &values[c])) values[c] = NotFoundProp(columns_[c]);
    }
    row->ulAdrEntryPad = 0;
    return BuildPropArray(values, &row->cValues, &row->lpProps);
  }

  std::function<std::vector<int64_t>()> list_;
  PropReader read_;
  std::vector<ULONG> columns_;
  std::vector<int64_t> rows_;
  size_t cursor_ = 0;
};

}  // namespace

IMAPITable* NewTable(std::function<std::vector<int64_t>()> list, PropReader read, std::vector<ULONG> columns) {
  return new (std::nothrow) Table(std::move(list), std::move(read), std::move(columns));
}

}  // namespace mapi
