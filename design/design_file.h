#pragma once
// The ".qor" design file: the design's specification, plan, options and the
// records of its model objects, written in one pass and read back all or
// nothing.
//
// Saving writes a temporary file beside the target and renames it over the
// target, so a failed save leaves the previous file as it was. Loading reads
// into a fresh context (one whose model objects are registered but which has
// not been used for another design); a truncated, damaged or newer file is
// refused with a message that names the file and what is wrong, and nothing
// of it is kept.

#include <cstdint>
#include <string>
#include <vector>

class QorDesignContext;

// Writes the design held by `context` to `path`. On failure returns false,
// leaves any existing file at `path` intact and puts the reason in `error`, a
// whole sentence. A file that may not be written throws its
// qw::ReadOnlyFileError, for the caller to offer another name.
bool SaveDesignFile(const std::string& path, QorDesignContext& context, std::string& error);

// Reads the design at `path` into `context`. On failure returns false and
// puts a message naming the file and the fault in `error`; the context must
// then be discarded.
bool LoadDesignFile(const std::string& path, QorDesignContext& context, std::string& error);

// The same as LoadDesignFile for a design already in memory; `name` stands
// for the file in messages.
bool LoadDesignBytes(std::vector<std::uint8_t> bytes, const std::string& name, QorDesignContext& context,
                     std::string& error);
// The bytes SaveDesignFile writes; false with the reason when a record
// cannot be written.
bool SaveDesignBytes(QorDesignContext& context, std::vector<std::uint8_t>& bytes, std::string& error);
// The same bytes, leaving the design exactly as it was: writing also sets the
// plan's chip limits and the divider grids again, which a save does but a
// look at what a save would write must not.
bool SaveDesignBytesAsIs(QorDesignContext& context, std::vector<std::uint8_t>& bytes, std::string& error);
