/*
 * Stores and reads the rows that tie a rating to the people it is addressed to. Writing looks for
 * the row first and marks the rating as direct after a successful insert; both readers turn rows
 * into recipients through the same conversion.
 */
#include "ratings/ORVDirectUserList.h"

#include "platform/base/Database.h"
#include "ratings/ORVHubRatingRecord.h"

ORVDirectUserList::RecipientWrite ORVDirectUserList::persistRecipient(
    base::Database& db, std::int64_t recId, const ORVHubDirectUserEmail& recipient) {
  // The lookup comes first because SQLite treats NULLs in a key as distinct: for an address
  // without a user id, insert or replace alone could add the same recipient again.
  base::ResultSet found;
  if (recipient.directEmail) {
    found = db.query("select * from DirectUser where rec_id=? and directEmail=?",
                     {recId, *recipient.directEmail});
  } else if (recipient.directUserID) {
    found = db.query("select * from DirectUser where rec_id=? and directUserID=?",
                     {recId, *recipient.directUserID});
  }
  if (found.valid()) {
    if (found.next()) return RecipientWrite::AlreadyStored;
    if (found.failed()) return RecipientWrite::Failed;
  } else if (recipient.directEmail || recipient.directUserID) {
    return RecipientWrite::Failed;
  }
  if (!db.update("insert or replace into DirectUser (directUserID, directEmail, rec_id) values "
                 "(?,?,?)",
                 {recipient.directUserID, recipient.directEmail, recId}) ||
      !db.update("update recommendation set directRecommendation=1 where r_id=?", {recId})) {
    return RecipientWrite::Failed;
  }
  return RecipientWrite::Written;
}

ORVHubDirectUserEmail ORVDirectUserList::recipientFromResultSet(const base::ResultSet& row) {
  ORVHubDirectUserEmail recipient;
  recipient.directUserID = row.getInt64(kHUB_SQL_COL_DIRECTUSERID).value_or(0);
  recipient.directEmail = row.getText(kHUB_SQL_COL_DIRECTEMAIL);
  return recipient;
}

std::optional<std::vector<ORVHubDirectUserEmail>> ORVDirectUserList::recipientsOfRating(
    base::Database& db, std::int64_t recId) {
  auto rows = db.query("select * from DirectUser where rec_id=?", {recId});
  std::vector<ORVHubDirectUserEmail> recipients;
  while (rows.next()) recipients.push_back(recipientFromResultSet(rows));
  // The loop also ends on an error, so failure is checked after it; otherwise a partial list would
  // pass for a complete one. No rows gives an empty list, not nullopt.
  if (!rows.valid() || rows.failed()) return std::nullopt;
  return recipients;
}

void ORVDirectUserList::refresh(base::Database& db) {
  result_.clear();
  auto rows = db.query(
      "select * from directuser where rec_id in (select r_id from recommendation where "
      "persistState>0)");
  while (rows.next()) {
    const auto recId = rows.getInt64(kHUB_SQL_COL_REC_ID);
    if (!recId) continue;
    // The list is made on a rating's first row, so ratings without recipients have no entry.
    result_[*recId].push_back(recipientFromResultSet(rows));
  }
}
