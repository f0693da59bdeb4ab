// The default objects' file DrRect.def in the data folder, shared by the three editors: the
// attributes new texts and figures (and, in the design editor, new sender blocks) take. Read when a
// window is made, written when it closes and only when a default changed.
//
// The file: the complemented signature "Pelmir DefaultSetting" (21 bytes, no length byte), an
// int32 version, the text default's stream, the figure default's stream and, when the design
// editor wrote it, the sender-block default's stream (found by the bytes left after the figure).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "editors/document/PrintDocument.h"

namespace qv {

// DrRect.def of the data folder.
std::filesystem::path ObjectDefaultsFile();

// Reads the defaults into the document's default objects. A missing or unreadable file gives the
// built-in font; a wrong signature reads nothing; a file that ends early keeps what was read. The
// text (and sender) defaults are black afterwards. The address and label editors keep the design
// editor's sender defaults in keptSender when the file holds them whole (version 600), so that
// their own write does not lose them; otherwise keptSender is emptied.
void LoadObjectDefaults(PrintDocument& doc, const std::filesystem::path& file, std::unique_ptr<TSenderRect>& keptSender);

// The file's bytes: the design editor writes its sender default, the others keptSender when given.
std::string ObjectDefaultsBytes(const PrintDocument& doc, const TSenderRect* keptSender);

// Writes the file when DefaultsChanged (false only when that write failed), safely replacing the
// old one.
bool SaveObjectDefaults(const PrintDocument& doc, const std::filesystem::path& file, const TSenderRect* keptSender);

}  // namespace qv
