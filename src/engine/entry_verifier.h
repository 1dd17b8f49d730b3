#pragma once

namespace velquist {

struct FileEntry;

// What an entry list tells the verification side about its entries. The verifier proper
// implements it; the lists know nothing else of it.
class EntryVerifier {
public:
    // Gives a work entry its verdict. always: also an entry that is not EntryDone (a failed
    // one). Called with the work list's lock held.
    virtual void VerifyEntry(FileEntry* entry, bool always) = 0;
    // Takes back whatever an earlier verification of the entry counted; the entry's verdict
    // field is left alone.
    virtual void RetractVerdict(FileEntry* entry) = 0;
    // Forgets every verdict counted so far.
    virtual void ResetVerifier() = 0;

protected:
    ~EntryVerifier() = default;
};

}  // namespace velquist
