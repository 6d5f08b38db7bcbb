// An abuse report.
