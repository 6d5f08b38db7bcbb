// The recipients of a rating sent to chosen users.
