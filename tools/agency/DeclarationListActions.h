#pragma once
// The list actions the local agency's person-declaration lists share: the
// list and submit queries, the deletion, the submission by serial and the
// plain and sealed exports. A list says what it differs in (DeclarationList);
// InstallDeclarationList registers its actions. Test tooling, not part of PWMT.
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "agency/DeclarationStore.h"
#include "agency/ListForms.h"
#include "support/FakeAgency.h"

namespace pwmt::agency {

struct DeclarationList {
    std::shared_ptr<DeclarationStore> Store;
    const char* SerialField;  // of deletions and submissions
    const char* ListTable;    // of the query replies
    std::function<pwmt::test::XmlRecord(const PersonDeclaration&)> Row;
    // The day the date filters compare.
    std::function<std::string(const PersonDeclaration&)> Day;
    // Where the store keeps kinds: whether the query of a kind (BAEA86) is
    // served, by the list query or by the submit query (which also serves
    // deletion and submission). Null: one kind, every query served.
    std::function<bool(const std::string& kind, bool submittable)> Listed;
    // "9" in CHECK asks for every status.
    bool NineIsEveryStatus;
    // A deletion names the person's ID as well.
    bool DeleteNamesId;
    // The exports.
    const char* ExportKind;   // CREATE_<kind>_FILE
    const char* ExportTitle;  // the file's title
    const char* ExportHeader;
    std::function<void(std::ostream&, const PersonDeclaration&, const Form&)> ExportLine;
};

struct DeclarationListActions {
    const char* Query;
    const char* SubmitQuery;
    const char* Delete;
    const char* Submit;
    const char* SealedExport;
    const char* PlainExport;
};

void InstallDeclarationList(pwmt::test::FakeAgency& agency, const DeclarationList& list,
                            const DeclarationListActions& actions);

}  // namespace pwmt::agency
