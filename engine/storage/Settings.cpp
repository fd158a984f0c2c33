// Temporary in-memory store until the SQLite store lands.
