// Users' pictures loaded lazily in lists.
