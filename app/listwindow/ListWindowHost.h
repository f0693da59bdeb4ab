// What the list window asks of the run that holds it: the start-up's hidden main form, which owns
// the manual and reads the book folders and the history files of the data folder. The start-up
// hands itself over here while it runs; without it (a list window of its own, as the tests make)
// the manual cannot be opened and a change of data folder leaves the folders as they are.
#pragma once

namespace qv {

class IListWindowHost {
public:
    virtual ~IListWindowHost() = default;
    // Whether the manual can be opened: a viewer binding stands in for the placeholder that only
    // says "no reader".
    virtual bool ManualAvailable() const = 0;
    // Opens the manual at the page of a help context, or tells why it cannot. False when nothing
    // was opened.
    virtual bool AppHelp(int context) = 0;
    virtual void CopyHistoryFiles() = 0;
    virtual void ScanAdrsFolders(bool applyPending) = 0;
};

// The host of the run, nullptr while there is none.
IListWindowHost* ListWindowHost();
void SetListWindowHost(IListWindowHost* host);

}  // namespace qv
