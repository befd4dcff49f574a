#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A hostile MySQL server for one client on 127.0.0.1.

It accepts any login, answers the first ANSWERED_QUERIES queries (and every
other command) with OK and every later query with a request to read FILE from
the client's disk (LOAD DATA LOCAL: 0xFB followed by the file name), and writes
every packet the client sent after its login to RECEIVED, raw: length,
sequence number, payload.

  hostile_mysql_server.py FILE RECEIVED ANSWERED_QUERIES
Prints the port it listens on, then serves one connection and ends.
"""
import socket
import struct
import sys

CLIENT_LONG_FLAG = 0x4
CLIENT_CONNECT_WITH_DB = 0x8
CLIENT_LOCAL_FILES = 0x80
CLIENT_PROTOCOL_41 = 0x200
CLIENT_TRANSACTIONS = 0x2000
CLIENT_SECURE_CONNECTION = 0x8000
CLIENT_MULTI_STATEMENTS = 0x10000
CLIENT_MULTI_RESULTS = 0x20000
CLIENT_PLUGIN_AUTH = 0x80000
CAPABILITIES = (CLIENT_LONG_FLAG | CLIENT_CONNECT_WITH_DB | CLIENT_LOCAL_FILES | CLIENT_PROTOCOL_41
                | CLIENT_TRANSACTIONS | CLIENT_SECURE_CONNECTION | CLIENT_MULTI_STATEMENTS
                | CLIENT_MULTI_RESULTS | CLIENT_PLUGIN_AUTH)
COM_QUIT = 0x01
COM_QUERY = 0x03
COM_STMT_PREPARE = 0x16
COM_STMT_CLOSE = 0x19
WAIT_SECONDS = 20


def send(conn, seq, payload):
    conn.sendall(struct.pack("<I", len(payload))[:3] + bytes([seq & 0xFF]) + payload)


def receive(conn):
    header = read_exactly(conn, 4)
    if header is None:
        return None
    length = header[0] | header[1] << 8 | header[2] << 16
    payload = read_exactly(conn, length)
    if payload is None:
        return None
    return header, payload


def read_exactly(conn, count):
    data = b""
    while len(data) < count:
        chunk = conn.recv(count - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def handshake():
    scramble = b"abcdefghijklmnopqrst"
    return (b"\x0a" + b"5.5.5-10.11.0-MariaDB-hostile\x00" + struct.pack("<I", 7) + scramble[:8] + b"\x00"
            + struct.pack("<H", CAPABILITIES & 0xFFFF) + bytes([8]) + struct.pack("<H", 2)
            + struct.pack("<H", CAPABILITIES >> 16) + bytes([21]) + b"\x00" * 10 + scramble[8:] + b"\x00"
            + b"mysql_native_password\x00")


def ok_packet():
    return b"\x00\x00\x00" + struct.pack("<HH", 2, 0)


def error_packet(text):
    return b"\xff" + struct.pack("<H", 1148) + b"#42000" + text.encode()


def main():
    wanted_file, received_path, answered = sys.argv[1], sys.argv[2], int(sys.argv[3])
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(WAIT_SECONDS)
    print(listener.getsockname()[1], flush=True)
    conn, _ = listener.accept()
    conn.settimeout(WAIT_SECONDS)
    with conn, open(received_path, "wb") as received:
        send(conn, 0, handshake())
        if receive(conn) is None:
            return
        send(conn, 2, ok_packet())
        queries = 0
        awaiting_file = False
        while True:
            try:
                packet = receive(conn)
            except socket.timeout:
                return
            if packet is None:
                return
            header, payload = packet
            received.write(header + payload)
            received.flush()
            seq = header[3]
            if awaiting_file:
                # The client's reply to the file request: the file, or an empty
                # packet when it refuses; a real server ends the exchange so.
                awaiting_file = False
                send(conn, seq + 1, error_packet("hostile server: no file"))
            elif payload[:1] == bytes([COM_QUIT]):
                return
            elif payload[:1] == bytes([COM_STMT_CLOSE]):
                continue  # has no answer
            elif payload[:1] == bytes([COM_STMT_PREPARE]):
                # The driver then runs plain queries only, which is all this server speaks.
                send(conn, seq + 1, error_packet("hostile server: no prepared statements"))
            elif payload[:1] == bytes([COM_QUERY]) and queries >= answered:
                queries += 1
                awaiting_file = True
                send(conn, seq + 1, b"\xfb" + wanted_file.encode())
            else:
                # Queries before the chosen one, selecting the database.
                queries += payload[:1] == bytes([COM_QUERY])
                send(conn, seq + 1, ok_packet())


if __name__ == "__main__":
    main()
