/*
 * Copies the text columns of a metro line's row into the record, leaving the station id untouched.
 */
#include "places/ORVLine.h"

#include "platform/base/Database.h"

void ORVLine::setValuesFromResultSet(const base::ResultSet& row) {
  persisted_ = true;
  name_ = row.getText("name");
  namenormalized_ = row.getText("namenormalized");
  namesorting_ = row.getText("namesorting");
  logo_ = row.getText("logo");
  persisted_ = false;
}
