// Administrator messages.
