// An empty unit: the targets that compile the shared precompiled headers need one source.
