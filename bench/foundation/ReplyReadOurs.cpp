// One first read of a reply file by the program's reader, in a fresh process.
#include <cstdio>

#include "foundation/ReplyProbe.h"
#include "foundation/UnitParseXMLData.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s reply.xml\n", argv[0]);
        return 2;
    }
    const std::string reply = reply_probe::ReadWhole(argv[1]);
    reply_probe::Probe probe;
    std::unique_ptr<pwmt::TDataTableList> list = pwmt::TParseXMLData().ParseXML(reply);
    probe.Stop();
    long records = 0, fields = 0, bytes = 0;
    for (int t = 0; t < list->Count(); ++t) {
        const pwmt::TDataTable& table = *list->GetTable(t);
        records += table.Count();
        for (int r = 0; r < table.Count(); ++r) {
            const pwmt::TDataRecord& record = *table.GetRecord(r);
            for (int f = 0; f < record.Count(); ++f) {
                const std::string_view v = record.GetObject(f)->Value.View();
                fields += v.empty() ? 0 : 1;
                bytes += static_cast<long>(v.size());
            }
        }
    }
    probe.Print(records, fields, bytes);
    std::fflush(stdout);
    _exit(0);  // the freeing is no part of reading
}
