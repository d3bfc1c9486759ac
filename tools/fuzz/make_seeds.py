#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the lists of awkward cases below.

Run from anywhere: python3 tools/fuzz/make_seeds.py. The files are committed; rerun after
changing a list. Each file is named after its case.
"""
import pathlib
import shutil

HERE = pathlib.Path(__file__).resolve().parent
ASCII, UTF8, GBK, GB2312, LATIN1, UNKNOWN = range(6)

# (name, encoding, packet bytes): the first byte of a seed picks the character set.
LINES = [
    ("plus_sign", ASCII, b"+  12.50 g"),
    ("minus_sign", ASCII, b"-  12.50 g"),
    ("minus_blank_kg", ASCII, b"- 5 kg"),
    ("plus_minus", ASCII, b"+-12 g"),
    ("scale_frame", ASCII, b"ST,GS,-012.50kg"),
    ("negative_zero", ASCII, b"-0.000 g"),
    ("trailing_stop", ASCII, b"12. kg"),
    ("leading_stop", ASCII, b".5 kg"),
    ("thousands_comma", ASCII, b"1,234.5 kg"),
    ("decimal_comma", ASCII, b"12,5 kg"),
    ("hyphen_between", ASCII, b"12-5 kg"),
    ("two_stops", ASCII, b"12.5.6 g"),
    ("leading_blanks", ASCII, b"   12.50 g"),
    ("net_weight_label", ASCII, b"N.W. 12.5 kg"),
    ("gross_weight_label", ASCII, b"G.W.:  0.850 kg"),
    ("letter_digit", ASCII, b"A1 B"),
    ("diamond_utf8", UTF8, b"\xe2\x97\x86 +12.50 g"),
    ("diamond_gbk", GBK, b"\xa1\xf4 -3.2 lb"),
    ("fullwidth_digits", UTF8, "１２.5 kg".encode("utf-8")),
    ("arabic_indic_digits", UTF8, "\u0661\u0662.\u0665 g".encode("utf-8")),
    ("astral_digits", UTF8, "\U0001D7CE\U0001D7CF g".encode("utf-8")),
    ("number_only", ASCII, b"12.5"),
    ("percent", ASCII, b"12.5%"),
    ("trailing_blanks", ASCII, b"+12   "),
    ("two_word_unit", ASCII, b"12.5 kg net"),
    ("inner_blanks_unit", ASCII, b"12.5 kg  net   "),
    ("bracketed_word", ASCII, b"12.5 kg (net)"),
    ("slash_unit", ASCII, b"12.5g/cm3"),
    ("upper_case_unit", ASCII, b"12.5 KG"),
    ("degree_latin1", LATIN1, b"12.5 \xb0C"),
    ("cjk_unit", UTF8, "12 公斤".encode("utf-8")),
    ("two_numbers", ASCII, b"12.5 13"),
    ("blank_before_stop", ASCII, b"12 .5 kg"),
    ("first_match_wins", ASCII, b"W: 12.5 kg T: 0.5 kg"),
    ("percent_then_unit", ASCII, b"12.5% 13 g"),
    ("unit_first", ASCII, b"kg 12"),
    ("word_only", ASCII, b"OK"),
    ("date_header", ASCII, b"25-08-15 10:30:00"),
    ("date_header_then_value", ASCII, b"25-08-15 10:30:00 12.5 kg"),
    ("four_digit_year", ASCII, b"2025-08-15 10:30:00"),
    ("date_not_at_start", ASCII, b"Date: 25-08-15 10:30:00"),
    ("bom_date", UTF8, b"\xef\xbb\xbf25-08-15 10:30:00"),
    ("separator", ASCII, b"----------"),
    ("single_hyphen", ASCII, b"-"),
    ("hyphens_blank", ASCII, b"-- --"),
    ("separator_then_value", ASCII, b"------ 5 g"),
    ("separator_line_feed", ASCII, b"---\n"),
    ("empty", ASCII, b""),
    ("white_space_only", ASCII, b" \t\x0b\x0c "),
    ("ideographic_spaces_gbk", GBK, b"\xa1\xa1\xa1\xa1"),
    ("ideographic_spaces_ascii", ASCII, b"\xa1\xa1\xa1\xa1"),
    ("ideographic_spaces_latin1", LATIN1, b"\xa1\xa1\xa1\xa1"),
    ("ideographic_spaces_gb2312", GB2312, b"\xa1\xa1\xa1\xa1"),
    ("high_byte_ascii", ASCII, b"12.5 kg \xb0"),
    ("high_byte_latin1", LATIN1, b"12.5 kg \xb0"),
    ("bad_utf8_tail", UTF8, b"5 g \xff"),
    ("no_break_spaces_latin1", LATIN1, b"\xa012.5 kg\xa0"),
    ("nul", ASCII, b"\x00"),
    ("lone_line_feed", ASCII, b"ab\ncd 5 g"),
    ("lone_carriage_return", ASCII, b"ab\rcd 5 g"),
    ("overlong_utf8", UTF8, b"\xc0\xaf 5 g"),
    ("surrogate_utf8", UTF8, b"\xed\xa0\x80 5 g"),
    ("above_max_utf8", UTF8, b"\xf4\x90\x80\x80 5 g"),
    ("cut_utf8", UTF8, b"5 g \xe2\x97"),
    ("stray_continuation", UTF8, b"\x80 5 g"),
    ("gbk_lone_0x80", GBK, b"\x80 5 g"),
    ("gbk_lead_only", GBK, b"5 g \x81"),
    ("gbk_user_area", GBK, b"\xaa\xa1 5 g"),
    ("gb2312_gbk_only_pair", GB2312, b"\x81\x40 5 g"),
    ("gb2312_pair", GB2312, "５ 克".encode("gb2312")),
    ("zero_width_space", UTF8, "\u200b12 g\u200b".encode("utf-8")),
    ("unicode_spaces", UTF8, "\u3000\u2028 7 g \u205f".encode("utf-8")),
    ("unknown_encoding", UNKNOWN, b"12.5 g"),
]

# (name, bytes) for the settings reader.
FULL = (
    b'{\n'
    b'    "port": "/dev/ttyUSB0",\n'
    b'    "baud_rate": "9600",\n'
    b'    "encoding": "ascii",\n'
    b'    "databits": "8",\n'
    b'    "stopbits": "1",\n'
    b'    "parity": "None",\n'
    b'    "time_format": "YYYY-MM-DD HH:MM:SS.ms (e.g., 2099-12-31 23:59:59.999)",\n'
    b'    "save_mode": "Overwrite",\n'
    b'    "output_path": "C:\\\\Logs\\\\M\\u00fcller.csv",\n'
    b'    "auto_scroll": true,\n'
    b'    "file_format": "CSV",\n'
    b'    "show_welcome": false\n'
    b'}'
)
SETTINGS = [
    ("full", FULL),
    ("full_crlf", FULL.replace(b"\n", b"\r\n")),
    ("some_keys", b'{"port": "COM3", "show_welcome": false}'),
    ("empty_object", b"{}"),
    ("empty_file", b""),
    ("not_json", b"port=COM3"),
    ("byte_order_mark", b"\xef\xbb\xbf" + FULL),
    ("top_level_array", b'["port", "COM3"]'),
    ("top_level_string", b'"COM3"'),
    ("wrong_types", b'{"auto_scroll": "yes", "show_welcome": 0, "port": 3, "baud_rate": null}'),
    ("extra_member", b'{"port": "COM1", "colour": {"nested": [1, 2, {"deep": true}]}}'),
    ("escapes", b'{"output_path": "a\\"b\\\\c\\/d\\t\\n\\r\\b\\f\\u0001\\u007f"}'),
    ("surrogate_pair", b'{"output_path": "\\ud83d\\ude00.csv"}'),
    ("lone_surrogate", b'{"output_path": "\\ud800.csv"}'),
    ("raw_utf8", '{"output_path": "Müller.csv"}'.encode("utf-8")),
    ("nul_escape", b'{"port": "a\\u0000b"}'),
    ("duplicate_key", b'{"port": "COM1", "port": "COM2"}'),
    ("cut_off", FULL[: len(FULL) // 2]),
    ("numbers", b'{"baud_rate": 115200, "databits": 8.0, "x": -1e400}'),
]

# Byte streams for the framer, as a line of the serial port would deliver them.
FRAMING = [
    ("one_line", b"+  12.50 g\r\n"),
    ("two_lines", b"12.5 g\r\n13.0 g\r\n"),
    ("empty_lines", b"\r\n\r\n\r\n"),
    ("lone_feeds_and_returns", b"ab\ncd\ref\r\n"),
    ("carriage_return_run", b"a\r\r\r\nb\r\n"),
    ("unfinished_tail", b"12.5 g\r\n13.0"),
    ("nul_and_high_bytes", b"\x00\xff\x80\r\n\xb0\r\n"),
    ("no_line_end", b"x" * 300),
    ("long_line", b"y" * 300 + b"\r\n" + b"z" * 5 + b"\r\n"),
]


def write(folder, cases):
    target = HERE / "corpus" / folder
    if target.exists():
        shutil.rmtree(target)
    target.mkdir(parents=True)
    for name, data in cases:
        (target / name).write_bytes(data)


def main():
    write("lines", [(name, bytes([enc]) + data) for name, enc, data in LINES])
    write("settings", SETTINGS)
    # Byte 0 picks the cap (0: the program's own, 6: a cap of 8 bytes), bytes 1 to 4 seed the
    # cutting into reads.
    framing = []
    for name, data in FRAMING:
        framing.append((name, b"\x00\x2a\x00\x00\x00" + data))
        framing.append((name + "_capped", b"\x06\x07\x01\x00\x00" + data))
    write("framing", framing)


if __name__ == "__main__":
    main()
