// Keeps the tools library non-empty before any writer exists.
