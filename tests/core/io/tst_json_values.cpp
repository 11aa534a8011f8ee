#include "core/io/json_values.h"

#include <QtTest>

using Json = nlohmann::ordered_json;

Q_DECLARE_METATYPE(Json)

class TestJsonValues : public QObject
{
    Q_OBJECT

private slots:
    void textForm_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("string unchanged") << Json("a b\"c") << "a b\"c";
        QTest::newRow("non-ASCII string") << Json("Caf\xc3\xa9 \xe6\x97\xa5") << QString::fromUtf8("Caf\xc3\xa9 \xe6\x97\xa5");
        QTest::newRow("empty string") << Json("") << "";
        QTest::newRow("integer") << Json(12) << "12";
        QTest::newRow("negative integer") << Json(-7) << "-7";
        QTest::newRow("large unsigned") << Json(18446744073709551615ULL) << "18446744073709551615";
        QTest::newRow("millisecond id") << Json(1734267600123LL) << "1734267600123";
        QTest::newRow("fraction") << Json(1.5) << "1.5";
        QTest::newRow("shortest fraction") << Json(0.1) << "0.1";
        QTest::newRow("whole float") << Json(12.0) << "12.0";
        QTest::newRow("true") << Json(true) << "true";
        QTest::newRow("false") << Json(false) << "false";
        QTest::newRow("null") << Json(nullptr) << "null";
        QTest::newRow("array") << Json::parse(R"([1, "x"])") << R"([1,"x"])";
        QTest::newRow("object") << Json::parse(R"({"b": 1, "a": 2})") << R"({"b":1,"a":2})";
    }

    void textForm()
    {
        QFETCH(Json, value);
        QFETCH(QString, text);
        QCOMPARE(JsonValues::textForm(value), text);
    }

    void optionalText()
    {
        const Json object = Json::parse(R"({"s":"x","n":3,"z":null,"e":""})");
        QCOMPARE(JsonValues::optionalText(object, "s"), std::optional<QString>("x"));
        QCOMPARE(JsonValues::optionalText(object, "n"), std::optional<QString>("3"));
        QCOMPARE(JsonValues::optionalText(object, "e"), std::optional<QString>(""));
        QCOMPARE(JsonValues::optionalText(object, "z"), std::nullopt);
        QCOMPARE(JsonValues::optionalText(object, "missing"), std::nullopt);
        QCOMPARE(JsonValues::optionalText(Json::array({1}), "s"), std::nullopt);
    }

    void stringList_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QStringList>("list");
        QTest::newRow("strings in order") << Json::parse(R"([".MOV", "a b", ""])") << QStringList{".MOV", "a b", ""};
        QTest::newRow("mixed elements") << Json::parse(R"([null, 3, true, "x"])") << QStringList{"null", "3", "true", "x"};
        QTest::newRow("no trimming or de-duplication") << Json::parse(R"([" x ", " x "])") << QStringList{" x ", " x "};
        QTest::newRow("single string") << Json(".jpg") << QStringList();
        QTest::newRow("object") << Json::parse(R"({"a":"b"})") << QStringList();
        QTest::newRow("null") << Json(nullptr) << QStringList();
        QTest::newRow("empty array") << Json::array() << QStringList();
    }

    void stringList()
    {
        QFETCH(Json, value);
        QFETCH(QStringList, list);
        QCOMPARE(JsonValues::stringList(value), list);
    }

    void isTrue_data()
    {
        QTest::addColumn<QByteArray>("object");
        QTest::addColumn<bool>("on");
        QTest::newRow("true") << QByteArray(R"({"k":true})") << true;
        QTest::newRow("false") << QByteArray(R"({"k":false})") << false;
        QTest::newRow("text true") << QByteArray(R"({"k":"true"})") << false;
        QTest::newRow("number one") << QByteArray(R"({"k":1})") << false;
        QTest::newRow("null") << QByteArray(R"({"k":null})") << false;
        QTest::newRow("missing") << QByteArray(R"({"other":true})") << false;
        QTest::newRow("array top level") << QByteArray(R"([true])") << false;
    }

    void isTrue()
    {
        QFETCH(QByteArray, object);
        QFETCH(bool, on);
        QCOMPARE(JsonValues::isTrue(Json::parse(object.toStdString()), "k"), on);
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("object") << QByteArray(R"({"a":[1,2]})") << true;
        QTest::newRow("array") << QByteArray("[]") << true;
        QTest::newRow("number") << QByteArray("42") << true;
        QTest::newRow("with white space") << QByteArray(" {\n \"a\" : 1 }\n") << true;
        QTest::newRow("UTF-8 byte order mark") << QByteArray("\xef\xbb\xbf{}") << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("only white space") << QByteArray("  \n") << false;
        QTest::newRow("not JSON") << QByteArray("hello") << false;
        QTest::newRow("cut short") << QByteArray(R"({"a":)") << false;
        QTest::newRow("trailing garbage") << QByteArray("{} x") << false;
        QTest::newRow("Latin-1 in a string") << QByteArray("{\"name\":\"Caf\xe9\"}") << false;
        QTest::newRow("UTF-16") << QByteArray("\xff\xfe{\0}\0", 6) << false;
    }

    void parse()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QCOMPARE(JsonValues::parse(text).has_value(), valid);
    }

    void compactKeepsOrderAndUtf8()
    {
        Json object = Json::object();
        object["z"] = "Caf\xc3\xa9";
        object["a"] = Json::array({1, true, nullptr});
        object["q"] = "say \"hi\"\n";
        const QByteArray text = JsonValues::compact(object);
        QCOMPARE(text, QByteArray("{\"z\":\"Caf\xc3\xa9\",\"a\":[1,true,null],\"q\":\"say \\\"hi\\\"\\n\"}"));
        QCOMPARE(JsonValues::parse(text), std::optional<Json>(object));
    }

    void fromStringListRoundTrips()
    {
        const QStringList list{".jpg", QString::fromUtf8("\xe6\x97\xa5"), ""};
        const Json array = JsonValues::fromStringList(list);
        QVERIFY(array.is_array());
        QCOMPARE(JsonValues::stringList(array), list);
        QVERIFY(JsonValues::fromStringList({}).is_array());
    }
};

QTEST_GUILESS_MAIN(TestJsonValues)
#include "tst_json_values.moc"
