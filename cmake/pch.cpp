// Compiles the shared precompiled header; nothing links this file.
