# pwmt-xls-reader: reads one sheet of an .xls file with xlrd and writes the
# sheet names and the sheet's cells, typed, to standard output in the format
# of XlsHelper.h. The program turns the values into text itself, as it does
# for .xlsx. This runs in a process of its own, with its processor time and
# memory capped: whatever a crafted file does to the reader ends here.
#
# Usage (the program runs it with the system's python3 -I -B):
#   pwmt-xls-reader <file> <sheet, 0-based> <last row> <last column> <most cells>
import resource
import struct
import sys

OK, USAGE, UNREADABLE, TOO_MANY_CELLS, NO_MEMORY, NO_READER = 0, 2, 3, 4, 5, 6

VERSION = 2
FLAG_1904 = 1
TEXT, NUMBER, DATE, BOOLEAN = 1, 2, 3, 4
MAX_SHEETS = 65536
MAX_NAME_BYTES = 4096
MAX_TEXT_BYTES = 1 << 20

CPU_SECONDS = 30
MEMORY_BYTES = 2 << 30


def limit_resources():
    resource.setrlimit(resource.RLIMIT_CPU, (CPU_SECONDS, CPU_SECONDS))
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY_BYTES, MEMORY_BYTES))


def count(text):
    if not text.isascii() or not text.isdigit():
        raise ValueError(text)
    return int(text)


def u32(value):
    return struct.pack('<I', value)


def field(data):
    return u32(len(data)) + data


def utf8(text):
    return text.encode('utf-8', 'replace')


def name_bytes(name):
    data = utf8(name)
    if len(data) > MAX_NAME_BYTES:  # cut on a character boundary
        data = data[:MAX_NAME_BYTES].decode('utf-8', 'ignore').encode('utf-8')
    return data


# Cell records (BIFF2 to BIFF8) and how many cells each names: the first
# two bytes of each are the cell's row.
XL_MULRK, XL_MULBLANK = 0x00BD, 0x00BE
CELL_RECORDS = {0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0201, 0x0203, 0x0204,
                0x0205, 0x0206, 0x027E, 0x0406, 0x00D6, 0x00FD, XL_MULRK, XL_MULBLANK}
XL_EOF = 0x000A


class TooManyCells(Exception):
    pass


def read_only_what_is_asked(book, last_row, most_cells):
    """Has xlrd read a sheet only up to its first cell past the last row
    wanted (rows come in order), and counts every cell the sheet names up to
    there, wanted or not, as the .xlsx reader does: a file of millions of
    cells costs a header read its first rows, and a whole read is refused
    once past the cells a sheet may have, rather than parsed whole."""
    parts = book.get_record_parts
    seen = [0]

    def limited():
        code, length, data = parts()
        if code in CELL_RECORDS and length >= 2:
            if data[0] | data[1] << 8 >= last_row:
                return XL_EOF, 0, b''
            if code == XL_MULRK:
                seen[0] += max(0, (length - 6) // 6)
            elif code == XL_MULBLANK:
                seen[0] += max(0, (length - 6) // 2)
            else:
                seen[0] += 1
            if seen[0] > most_cells:
                raise TooManyCells()
        return code, length, data

    book.get_record_parts = limited


def read(path, sheet, last_row, last_column, most_cells):
    import xlrd  # after the caps: the reader runs under them

    with open(path, 'rb') as f:
        if f.read(8) != b'\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1':
            return UNREADABLE, None  # xlrd would read a zip as .xlsx: not ours
    # Warnings go to standard error (the program sends it nowhere), never
    # into the answer on standard output.
    book = xlrd.open_workbook(path, logfile=sys.stderr, verbosity=0, on_demand=True,
                              ragged_rows=True)
    names = book.sheet_names()[:MAX_SHEETS]
    out = [b'PWXL', u32(VERSION), u32(FLAG_1904 if book.datemode == 1 else 0), u32(len(names))]
    out += [field(name_bytes(n)) for n in names]
    cells = []
    if sheet < len(names):
        read_only_what_is_asked(book, last_row, most_cells)
        try:
            values = book.sheet_by_index(sheet)
        except TooManyCells:
            return TOO_MANY_CELLS, None
        # A number or date is one packing: most cells of a large sheet are numbers.
        number = struct.Struct('<IIIId').pack
        head = struct.Struct('<III').pack
        text_kind, number_kind, date_kind = xlrd.XL_CELL_TEXT, xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE
        for r in range(min(values.nrows, last_row)):
            types = values.row_types(r)
            row = values.row_values(r)
            for c in range(min(len(types), last_column)):
                kind, value = types[c], row[c]
                if kind == number_kind:
                    cell = number(r + 1, c + 1, NUMBER, 8, value)
                elif kind == date_kind:
                    cell = number(r + 1, c + 1, DATE, 8, value)
                elif kind == text_kind:
                    if not value:
                        continue
                    data = utf8(value)
                    if len(data) > MAX_TEXT_BYTES:
                        return UNREADABLE, None
                    cell = head(r + 1, c + 1, TEXT) + field(data)
                elif kind == xlrd.XL_CELL_BOOLEAN:
                    cell = head(r + 1, c + 1, BOOLEAN) + field(b'\x01' if value else b'\x00')
                elif kind == xlrd.XL_CELL_ERROR and value in xlrd.error_text_from_code:
                    # As Excel shows it, as an .xlsx gives it: "#DIV/0!".
                    cell = head(r + 1, c + 1, TEXT) + field(utf8(xlrd.error_text_from_code[value]))
                else:  # empty or blank
                    continue
                if len(cells) >= most_cells:
                    return TOO_MANY_CELLS, None
                cells.append(cell)
    out.append(u32(len(cells)))
    out += cells
    out.append(b'DONE')
    return OK, b''.join(out)


def main(argv):
    if len(argv) != 6:
        return USAGE
    path = argv[1]
    try:
        sheet, last_row, last_column, most_cells = (count(a) for a in argv[2:6])
    except ValueError:
        return USAGE
    limit_resources()
    try:
        code, answer = read(path, sheet, last_row, last_column, most_cells)
    except ImportError:
        return NO_READER
    except MemoryError:
        return NO_MEMORY
    except Exception:  # whatever the reader raises on a broken file
        return UNREADABLE
    if code != OK:
        return code
    try:
        sys.stdout.buffer.write(answer)
        sys.stdout.buffer.flush()
    except OSError:
        return UNREADABLE
    return OK


if __name__ == '__main__':
    sys.exit(main(sys.argv))
