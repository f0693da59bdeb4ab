// The facts a window opened on the manual's stage shows of its named controls, as the manual's
// references name them (ManualFacts.h): each field's limit, measured by typing as a user types, the
// captions, a list's items, the state the window opens on, the ranges, the actions' menu paths and
// shortcuts; and the program's constants the pages give a count of. ManualShots writes them into
// facts.tsv; the tests that read the pages measure what they check with the same functions.
#pragma once

#include <QString>

#include "tools/manual/ManualFacts.h"

class QWidget;

namespace qv::manual {

// The text field of a field (a drop-down's line), nullptr when it is none.
QWidget* TextField(QWidget* field);

// How many of count full-width characters a text field keeps, put in as a Japanese user puts them:
// typed through the input method (converted and put in at once) or pasted, where the input method
// is off.
// leave: read what it keeps once the user leaves it (a field that cuts only then).
int KeptFullWidth(QWidget* field, int count, bool leave = false);

// How many of count half-width characters a text field keeps, typed key by key: the most it keeps
// of digits and hyphens, of digits, of letters (a field for numbers takes no letters, one for a
// number may take no hyphen after another).
int KeptHalfWidth(QWidget* field, int count, bool leave = false);

// What a text field cuts at, measured with probes longer than any limit of the program's fields: as
// typed, or once the user leaves the field where it cuts only then.
struct FieldLimit {
    bool limited = false;  // false: the field takes any length (or none: it takes no typing)
    int full = 0, half = 0;
    bool numbers = false;     // it refuses letters: a field for a number
    bool digitsOnly = false;  // it refuses letters and hyphens too
};
FieldLimit MeasureLimit(QWidget* field);

// Adds to table the facts of window, a view of help context: its title and the facts of each of its
// controls that has an objectName (ManualFacts.h's kinds). The fields' limits are measured by typing
// into them; what they held is put back.
void AddWindowFacts(QWidget& window, int context, FactTable& table);
// The facts of window's named controls alone, without the window's name before them.
void AddControlFacts(QWidget& window, int context, FactTable& table);

// The program's constants a page gives a count of, by name, as help context 0 of the table.
void AddProgramConstants(FactTable& table);

}  // namespace qv::manual
