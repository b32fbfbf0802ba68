// The engine's user-visible texts, looked up by numeric identifier.
