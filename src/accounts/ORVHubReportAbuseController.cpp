// The sending of abuse reports.
