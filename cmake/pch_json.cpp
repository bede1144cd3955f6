// Compiled once to produce the shared precompiled JSON header.
