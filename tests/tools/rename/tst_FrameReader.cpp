/*
 * Unit tests of FrameReader over a real FILE stream. number() reads one decimal line into a 64-bit
 * value, field() reads a length line and then exactly that many bytes, and end() checks that
 * nothing follows. Each call returns 0 or an errno value, with EINVAL for every framing error
 * shown here. The tests therefore compare return codes and look at the out-parameters only on
 * success.
 */
#include "tools/rename/FrameReader.h"

#include <QtTest>

#include <cerrno>
#include <cstdio>

using veltrune::rename::Field;
using veltrune::rename::FrameReader;

namespace {

// A stream that yields exactly `bytes` and then ends; closed when it goes out of scope.
class MemoryStream {
public:
    // The bytes go into an anonymous temporary file that is then rewound, so the reader starts at
    // the first byte and meets end-of-file right after the last one.
    explicit MemoryStream(const QByteArray& bytes) : stream(std::tmpfile())
    {
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
        std::rewind(stream);
    }
    // Closing a tmpfile stream also removes the file.
    ~MemoryStream() { std::fclose(stream); }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    std::FILE* get() const { return stream; }

private:
    std::FILE* stream;
};

} // namespace

class tst_FrameReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void number_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("error");
        QTest::addColumn<quint64>("value");

        QTest::addRow("zero") << QByteArray("0\n") << 0 << quint64(0);
        QTest::addRow("leading zeros") << QByteArray("007\n") << 0 << quint64(7);
        QTest::addRow("largest value") << QByteArray("18446744073709551615\n") << 0
                                       << quint64(18446744073709551615ULL);
        // 61 zeros followed by '9' make 62 digits, the longest line accepted. Leading zeros count
        // toward that limit even though the value stays 9, and the next row, with one more zero,
        // fails.
        QTest::addRow("62 digits, the longest line") << QByteArray(61, '0') + "9\n" << 0 << quint64(9);
        QTest::addRow("63 digits") << QByteArray(62, '0') + "9\n" << EINVAL << quint64(0);
        // One above the largest unsigned 64-bit value must be refused rather than wrap around to
        // 0.
        QTest::addRow("2^64") << QByteArray("18446744073709551616\n") << EINVAL << quint64(0);
        QTest::addRow("20 digits above range") << QByteArray("99999999999999999999\n") << EINVAL
                                               << quint64(0);
        QTest::addRow("no newline at the end") << QByteArray("12") << EINVAL << quint64(0);
        QTest::addRow("nothing") << QByteArray() << EINVAL << quint64(0);
        // The explicit size of 4 keeps the NUL and the bytes after it in the input.
        QTest::addRow("NUL in the line") << QByteArray("1\0" "2\n", 4) << EINVAL << quint64(0);
    }

    void number()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, error);
        QFETCH(quint64, value);

        MemoryStream stream(input);
        FrameReader reader(stream.get());
        // Preset to a nonzero value so that a success which never wrote the output would show. On
        // error the value is not checked.
        std::uint64_t read = 12345;
        QCOMPARE(reader.number(read), error);
        if (error == 0)
            QCOMPARE(quint64(read), value);
    }

    void fieldTakesExactlyItsLength()
    {
        // A length of 3 takes "ab" and the newline after it as field bytes, so the next number()
        // starts at '7' and end() then finds nothing left.
        MemoryStream stream("3\nab\n7\n");
        FrameReader reader(stream.get());
        Field field;
        QCOMPARE(reader.field(field), 0);
        QCOMPARE(field.length, std::size_t(3));
        QCOMPARE(QByteArray(field.text), QByteArray("ab\n"));
        std::uint64_t next = 0;
        QCOMPARE(reader.number(next), 0);
        QCOMPARE(next, std::uint64_t(7));
        QCOMPARE(reader.end(), 0);
    }

    void fieldLength_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("error");
        QTest::addRow("1") << 1 << 0;
        // 16384 is the largest field accepted, and one byte more is refused.
        QTest::addRow("16384") << 16384 << 0;
        QTest::addRow("16385") << 16385 << EINVAL;
    }

    void fieldLength()
    {
        QFETCH(int, length);
        QFETCH(int, error);

        MemoryStream stream(QByteArray::number(length) + '\n' + QByteArray(length, 'x'));
        FrameReader reader(stream.get());
        Field field;
        QCOMPARE(reader.field(field), error);
        if (error == 0) {
            QCOMPARE(field.length, std::size_t(length));
            // qstrlen matching the length shows the text is NUL-terminated right after the field
            // bytes.
            QCOMPARE(qstrlen(field.text), uint(length));
        }
    }

    void fieldFailures_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addRow("length 0") << QByteArray("0\n");
        // Declaring 5 bytes but supplying 3 leaves the field short. Like a zero length, a NUL
        // inside the field and a signed length, it must give EINVAL.
        QTest::addRow("short field") << QByteArray("5\nabc");
        QTest::addRow("NUL inside") << QByteArray("3\na\0b", 5);
        QTest::addRow("length with a sign") << QByteArray("+3\nabc");
    }

    void fieldFailures()
    {
        QFETCH(QByteArray, input);
        MemoryStream stream(input);
        FrameReader reader(stream.get());
        Field field;
        QCOMPARE(reader.field(field), EINVAL);
    }

    void endNeedsTheStreamToStop()
    {
        MemoryStream empty{QByteArray()};
        // end() succeeds only when no byte is left in the stream.
        QCOMPARE(FrameReader(empty.get()).end(), 0);
        MemoryStream oneByte("x");
        QCOMPARE(FrameReader(oneByte.get()).end(), EINVAL);
    }
};

QTEST_GUILESS_MAIN(tst_FrameReader)
#include "tst_FrameReader.moc"
