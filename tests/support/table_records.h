#pragma once
// Fills a generic table from records built in the test, through the table's own export path
// (AddItem of the record's file values), and empties the tables again when the scope ends.
//
//     ScopedTables<MissionsDB, ChallengesDB> tables;
//     AddRecord<MissionsDB>(Mission(1, 0));

#include "foundation/serializer/serializer.h"

namespace BrasskeepTest {

template <class Table, class Record>
void AddRecord(const Record& record) {
    Table::Instance().AddItem(BrasskeepServer::Serializer::GetData(record));
}

// Clears every listed table on entry and on exit, so each test starts and ends empty.
template <class... Tables>
class ScopedTables {
  public:
    ScopedTables() { ClearAll(); }
    ~ScopedTables() { ClearAll(); }
    ScopedTables(const ScopedTables&) = delete;
    ScopedTables& operator=(const ScopedTables&) = delete;

  private:
    static void ClearAll() { (Tables::Instance().Clear(), ...); }
};

}  // namespace BrasskeepTest
