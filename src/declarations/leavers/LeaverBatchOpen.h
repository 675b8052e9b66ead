/*
 * Declares the call that opens the leaver batch-import window.
 */
#pragma once
namespace pwmt {
void OpenLeaverBatchImport();
}
