/*
 * Declares the opener of the first-enrolment batch import window.
 */
#pragma once
namespace pwmt {
void OpenFirstEnrolmentBatchImport();
}
