// The rating record.
