// The pending abuse reports.
