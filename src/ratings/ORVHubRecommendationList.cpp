// Lists of rating records.
