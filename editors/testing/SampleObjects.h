// A print document with one object of every kind, for the tests and the fuzz seeds that need a
// document whose saving, loading and drawing reach every object's code.
#pragma once

#include "editors/document/PrintDocument.h"

namespace qv {

// Lays out a new manual layout on doc (its paper already set) and puts in front of its frames a
// picture, a two-line text, a figure and a QR code; a design also gets a coloured background and a
// sender block at the back.
void AddObjectOfEveryKind(PrintDocument& doc);

}  // namespace qv
