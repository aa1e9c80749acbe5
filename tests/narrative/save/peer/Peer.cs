// The independent side of the save-file interoperability tests: the state record as the game's script
// library declares it, serialised and read by Mono's own BinaryFormatter. Our C++ reader and writer are
// proven against what this program writes and reads.
//
//   mono Assembly-CSharp.exe write JSON_FILE OUT_FILE
//   mono Assembly-CSharp.exe dump FILE
//   mono Assembly-CSharp.exe bench-write JSON_FILE OUT_FILE N
//   mono Assembly-CSharp.exe bench-read FILE N
//
// The assembly must be called Assembly-CSharp: the library record of every file names it, and reading a
// file resolves the classes through it. Every failure is one line on stderr and exit code 1.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Numerics;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

namespace Yarnwick
{
    [Serializable]
    public class NarrativeData
    {
        public string filename;
        public string version;
        public DateTime last_save;
        public float time;
        public List<DialogueMessageData> dialogue_history;
        public Dictionary<string, int> trigger_counts;
        public Dictionary<string, float> trigger_interval;
        public Dictionary<string, int> quests_status;
        public Dictionary<string, int> quests_progress;
        public Dictionary<string, int> custom_values_int;
        public Dictionary<string, float> custom_values_float;
        public Dictionary<string, string> custom_values_str;
        public Dictionary<string, int> actor_values;
    }

    [Serializable]
    public class DialogueMessageData
    {
        public string actor_id;
        public string actor_title;
        public string text;

        public DialogueMessageData(string actor_id, string actor_title, string text)
        {
            this.actor_id = actor_id;
            this.actor_title = actor_title;
            this.text = text;
        }
    }
}

namespace Yarnwick.Peer
{
    // The only exception the peer means to raise; everything else that escapes is reported the same way.
    class PeerError : Exception
    {
        public PeerError(string message) : base(message) {}
    }

    // A JSON number keeps its text: whether it is an Int32, an Int64 or a float is decided by the field.
    class JsonNumber
    {
        public readonly string Text;
        public JsonNumber(string text) { Text = text; }
    }

    // Keeps the keys in file order: the order of a map's entries is part of what is compared.
    class JsonObject
    {
        public readonly List<string> Keys = new List<string>();
        public readonly Dictionary<string, object> Values = new Dictionary<string, object>(StringComparer.Ordinal);
    }

    static class Json
    {
        const int kMaxDepth = 64;

        public static object Parse(string text)
        {
            int pos = 0;
            if (text.Length > 0 && text[0] == '\uFEFF') pos = 1;
            object value = ParseValue(text, ref pos, 0);
            SkipSpace(text, ref pos);
            if (pos != text.Length) throw Fail(text, pos, "unexpected text after the value");
            return value;
        }

        static PeerError Fail(string text, int pos, string what)
        {
            int line = 1, column = 1;
            for (int i = 0; i < pos && i < text.Length; i++)
            {
                if (text[i] == '\n') { line++; column = 1; } else column++;
            }
            return new PeerError(string.Format("JSON line {0} column {1}: {2}", line, column, what));
        }

        static void SkipSpace(string s, ref int pos)
        {
            while (pos < s.Length && (s[pos] == ' ' || s[pos] == '\t' || s[pos] == '\n' || s[pos] == '\r')) pos++;
        }

        static object ParseValue(string s, ref int pos, int depth)
        {
            if (depth > kMaxDepth) throw Fail(s, pos, "nested too deeply");
            SkipSpace(s, ref pos);
            if (pos >= s.Length) throw Fail(s, pos, "unexpected end of text");
            char c = s[pos];
            if (c == '{') return ParseObject(s, ref pos, depth);
            if (c == '[') return ParseArray(s, ref pos, depth);
            if (c == '"') return ParseString(s, ref pos);
            if (c == '-' || (c >= '0' && c <= '9')) return ParseNumber(s, ref pos);
            if (Word(s, ref pos, "null")) return null;
            if (Word(s, ref pos, "true")) return true;
            if (Word(s, ref pos, "false")) return false;
            throw Fail(s, pos, "unexpected character");
        }

        static bool Word(string s, ref int pos, string word)
        {
            if (string.CompareOrdinal(s, pos, word, 0, word.Length) != 0) return false;
            pos += word.Length;
            return true;
        }

        static JsonObject ParseObject(string s, ref int pos, int depth)
        {
            var obj = new JsonObject();
            pos++;
            SkipSpace(s, ref pos);
            if (pos < s.Length && s[pos] == '}') { pos++; return obj; }
            while (true)
            {
                SkipSpace(s, ref pos);
                if (pos >= s.Length || s[pos] != '"') throw Fail(s, pos, "expected a member name");
                int key_pos = pos;
                string key = ParseString(s, ref pos);
                SkipSpace(s, ref pos);
                if (pos >= s.Length || s[pos] != ':') throw Fail(s, pos, "expected ':'");
                pos++;
                object value = ParseValue(s, ref pos, depth + 1);
                if (obj.Values.ContainsKey(key)) throw Fail(s, key_pos, "duplicate member name " + Quote(key));
                obj.Keys.Add(key);
                obj.Values.Add(key, value);
                SkipSpace(s, ref pos);
                if (pos < s.Length && s[pos] == ',') { pos++; continue; }
                if (pos < s.Length && s[pos] == '}') { pos++; return obj; }
                throw Fail(s, pos, "expected ',' or '}'");
            }
        }

        static List<object> ParseArray(string s, ref int pos, int depth)
        {
            var list = new List<object>();
            pos++;
            SkipSpace(s, ref pos);
            if (pos < s.Length && s[pos] == ']') { pos++; return list; }
            while (true)
            {
                list.Add(ParseValue(s, ref pos, depth + 1));
                SkipSpace(s, ref pos);
                if (pos < s.Length && s[pos] == ',') { pos++; continue; }
                if (pos < s.Length && s[pos] == ']') { pos++; return list; }
                throw Fail(s, pos, "expected ',' or ']'");
            }
        }

        static int Hex4(string s, int pos)
        {
            if (pos + 4 > s.Length) throw Fail(s, pos, "incomplete \\u escape");
            int v = 0;
            for (int i = 0; i < 4; i++)
            {
                char h = s[pos + i];
                int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
                if (d < 0) throw Fail(s, pos + i, "bad hex digit in \\u escape");
                v = v * 16 + d;
            }
            return v;
        }

        // Lone surrogates are refused: the formatter would write them as replacement characters, so the
        // record read back could never equal the one given.
        static string ParseString(string s, ref int pos)
        {
            var sb = new StringBuilder();
            pos++;
            while (true)
            {
                if (pos >= s.Length) throw Fail(s, pos, "unterminated string");
                char c = s[pos];
                if (c == '"') { pos++; return sb.ToString(); }
                if (c < 0x20) throw Fail(s, pos, "control character in string");
                if (char.IsSurrogate(c))
                {
                    if (char.IsHighSurrogate(c) && pos + 1 < s.Length && char.IsLowSurrogate(s[pos + 1]))
                    {
                        sb.Append(c).Append(s[pos + 1]);
                        pos += 2;
                        continue;
                    }
                    throw Fail(s, pos, "unpaired surrogate");
                }
                if (c != '\\') { sb.Append(c); pos++; continue; }
                if (pos + 1 >= s.Length) throw Fail(s, pos, "unterminated escape");
                char e = s[pos + 1];
                pos += 2;
                switch (e)
                {
                    case '"': sb.Append('"'); break;
                    case '\\': sb.Append('\\'); break;
                    case '/': sb.Append('/'); break;
                    case 'b': sb.Append('\b'); break;
                    case 'f': sb.Append('\f'); break;
                    case 'n': sb.Append('\n'); break;
                    case 'r': sb.Append('\r'); break;
                    case 't': sb.Append('\t'); break;
                    case 'u':
                    {
                        int u = Hex4(s, pos);
                        pos += 4;
                        if (u >= 0xD800 && u <= 0xDBFF)
                        {
                            if (pos + 6 > s.Length || s[pos] != '\\' || s[pos + 1] != 'u')
                                throw Fail(s, pos, "high surrogate escape without a low one");
                            int low = Hex4(s, pos + 2);
                            if (low < 0xDC00 || low > 0xDFFF) throw Fail(s, pos, "high surrogate escape without a low one");
                            pos += 6;
                            sb.Append((char)u).Append((char)low);
                        }
                        else if (u >= 0xDC00 && u <= 0xDFFF)
                        {
                            throw Fail(s, pos - 6, "low surrogate escape without a high one");
                        }
                        else
                        {
                            sb.Append((char)u);
                        }
                        break;
                    }
                    default: throw Fail(s, pos - 1, "unknown escape");
                }
            }
        }

        static JsonNumber ParseNumber(string s, ref int pos)
        {
            int start = pos;
            if (s[pos] == '-') pos++;
            if (pos < s.Length && s[pos] == '0') pos++;
            else if (pos < s.Length && s[pos] >= '1' && s[pos] <= '9') { while (pos < s.Length && char.IsDigit(s[pos]) && s[pos] < 128) pos++; }
            else throw Fail(s, pos, "bad number");
            if (pos < s.Length && s[pos] == '.')
            {
                pos++;
                int digits = pos;
                while (pos < s.Length && s[pos] >= '0' && s[pos] <= '9') pos++;
                if (pos == digits) throw Fail(s, pos, "bad number: no digits after '.'");
            }
            if (pos < s.Length && (s[pos] == 'e' || s[pos] == 'E'))
            {
                pos++;
                if (pos < s.Length && (s[pos] == '+' || s[pos] == '-')) pos++;
                int digits = pos;
                while (pos < s.Length && s[pos] >= '0' && s[pos] <= '9') pos++;
                if (pos == digits) throw Fail(s, pos, "bad number: no exponent digits");
            }
            return new JsonNumber(s.Substring(start, pos - start));
        }

        public static string Quote(string value)
        {
            var sb = new StringBuilder(value.Length + 2);
            AppendQuoted(sb, value);
            return sb.ToString();
        }

        public static void AppendQuoted(StringBuilder sb, string value)
        {
            sb.Append('"');
            for (int i = 0; i < value.Length; i++)
            {
                char c = value[i];
                switch (c)
                {
                    case '"': sb.Append("\\\""); break;
                    case '\\': sb.Append("\\\\"); break;
                    case '\n': sb.Append("\\n"); break;
                    case '\r': sb.Append("\\r"); break;
                    case '\t': sb.Append("\\t"); break;
                    case '\b': sb.Append("\\b"); break;
                    case '\f': sb.Append("\\f"); break;
                    default:
                        bool paired = char.IsHighSurrogate(c) && i + 1 < value.Length && char.IsLowSurrogate(value[i + 1]);
                        if (paired)
                        {
                            sb.Append(c).Append(value[i + 1]);
                            i++;
                        }
                        else if (c < 0x20 || char.IsSurrogate(c))
                        {
                            // An unpaired surrogate cannot be UTF-8; escaped it keeps the output valid.
                            sb.Append("\\u").Append(((int)c).ToString("x4", CultureInfo.InvariantCulture));
                        }
                        else
                        {
                            sb.Append(c);
                        }
                        break;
                }
            }
            sb.Append('"');
        }
    }

    // Decimal text to the nearest 32-bit float, exactly. Single.Parse goes through a double, and rounding
    // twice picks the wrong float for decimals just beside the midpoint of two floats.
    static class Float32
    {
        static readonly BigInteger kTwo24 = BigInteger.One << 24;
        static readonly BigInteger kTwo23 = BigInteger.One << 23;

        public static bool TryParse(string text, out float result, out string error)
        {
            result = 0;
            error = null;
            int pos = 0;
            bool negative = false;
            if (pos < text.Length && text[pos] == '-') { negative = true; pos++; }
            var digits = new StringBuilder();
            long exponent = 0;
            bool any = false;
            while (pos < text.Length && text[pos] >= '0' && text[pos] <= '9') { digits.Append(text[pos++]); any = true; }
            if (pos < text.Length && text[pos] == '.')
            {
                pos++;
                while (pos < text.Length && text[pos] >= '0' && text[pos] <= '9') { digits.Append(text[pos++]); exponent--; any = true; }
            }
            if (!any) { error = "not a number"; return false; }
            if (pos < text.Length && (text[pos] == 'e' || text[pos] == 'E'))
            {
                pos++;
                bool exp_negative = false;
                if (pos < text.Length && (text[pos] == '+' || text[pos] == '-')) { exp_negative = text[pos] == '-'; pos++; }
                long e = 0;
                bool exp_any = false;
                while (pos < text.Length && text[pos] >= '0' && text[pos] <= '9')
                {
                    if (e < 1000000000L) e = e * 10 + (text[pos] - '0');
                    pos++;
                    exp_any = true;
                }
                if (!exp_any) { error = "not a number"; return false; }
                exponent += exp_negative ? -e : e;
            }
            if (pos != text.Length) { error = "not a number"; return false; }

            string d = digits.ToString().TrimStart('0');
            if (d.Length == 0)
            {
                result = negative ? -0.0f : 0.0f;
                return true;
            }
            // Drop trailing zeros so the magnitude test below sees the real value.
            int trailing = d.Length - d.TrimEnd('0').Length;
            d = d.Substring(0, d.Length - trailing);
            exponent += trailing;
            long magnitude = d.Length + exponent;  // value < 10^magnitude, value >= 10^(magnitude-1)
            if (magnitude > 40)
            {
                error = "too large for a 32-bit float";
                return false;
            }
            if (magnitude < -46)
            {
                // Below half the smallest denormal (about 7e-46): rounds to zero.
                result = negative ? -0.0f : 0.0f;
                return true;
            }
            BigInteger num = BigInteger.Parse(d, CultureInfo.InvariantCulture);
            BigInteger den = BigInteger.One;
            if (exponent >= 0) num *= BigInteger.Pow(10, (int)exponent);
            else den = BigInteger.Pow(10, (int)-exponent);

            // Find k with 2^23 <= num / (den * 2^k) < 2^24, no lower than the denormal exponent.
            int k = BitLength(num) - BitLength(den) - 24;
            BigInteger q, r, divisor;
            while (true)
            {
                Divide(num, den, k, out q, out r, out divisor);
                if (q >= kTwo24) { k++; continue; }
                if (q < kTwo23 && k > -149) { k--; continue; }
                break;
            }
            if (k < -149)
            {
                k = -149;
                Divide(num, den, k, out q, out r, out divisor);
            }
            int cmp = (r * 2).CompareTo(divisor);
            if (cmp > 0 || (cmp == 0 && !q.IsEven)) q += 1;
            if (q == kTwo24) { q = kTwo23; k++; }
            if (k > 104)
            {
                error = "too large for a 32-bit float";
                return false;
            }
            int bits = ((k + 149) << 23) + (int)q;
            if (negative) bits |= unchecked((int)0x80000000);
            result = BitConverter.ToSingle(BitConverter.GetBytes(bits), 0);
            return true;
        }

        static int BitLength(BigInteger v)
        {
            int n = 0;
            byte[] bytes = v.ToByteArray();
            int top = bytes.Length - 1;
            while (top > 0 && bytes[top] == 0) top--;
            n = top * 8;
            for (int b = bytes[top]; b != 0; b >>= 1) n++;
            return n;
        }

        static void Divide(BigInteger num, BigInteger den, int k, out BigInteger q, out BigInteger r, out BigInteger divisor)
        {
            if (k >= 0) { divisor = den << k; q = BigInteger.DivRem(num, divisor, out r); }
            else { divisor = den; q = BigInteger.DivRem(num << -k, divisor, out r); }
        }

        public static int Bits(float f) { return BitConverter.ToInt32(BitConverter.GetBytes(f), 0); }

        // The shortest form the formatter offers that reads back to the same bits; the exact decimal
        // expansion when neither does.
        public static string Format(float f)
        {
            if (float.IsNaN(f)) return "\"NaN\"";
            if (float.IsPositiveInfinity(f)) return "\"Infinity\"";
            if (float.IsNegativeInfinity(f)) return "\"-Infinity\"";
            int bits = Bits(f);
            if (f == 0) return bits < 0 ? "-0.0" : "0";
            foreach (string format in new[] { "R", "G9" })
            {
                string s = f.ToString(format, CultureInfo.InvariantCulture);
                float back;
                string error;
                if (TryParse(s, out back, out error) && Bits(back) == bits) return s;
            }
            return Exact(bits);
        }

        static string Exact(int bits)
        {
            int biased = (bits >> 23) & 0xFF;
            BigInteger q = bits & 0x7FFFFF;
            int k = -149;
            if (biased != 0) { q += kTwo23; k = biased - 150; }
            string sign = bits < 0 ? "-" : "";
            if (k >= 0) return sign + (q << k).ToString(CultureInfo.InvariantCulture);
            string digits = (q * BigInteger.Pow(5, -k)).ToString(CultureInfo.InvariantCulture);
            if (digits.Length <= -k) digits = new string('0', -k - digits.Length + 1) + digits;
            return sign + digits.Substring(0, digits.Length + k) + "." + digits.Substring(digits.Length + k);
        }
    }

    static class RecordJson
    {
        static readonly string[] kFields = {
            "filename", "version", "last_save", "time", "dialogue_history", "trigger_counts", "trigger_interval",
            "quests_status", "quests_progress", "custom_values_int", "custom_values_float", "custom_values_str",
            "actor_values"
        };
        const string kEmptied = "$emptied";
        const string kDummyKey = "peer-dummy";
        // "$shared": true makes equal strings one object, as a game's strings often are (an actor's
        // id in every line it speaks): the formatter then writes references back to the first.
        const string kShared = "$shared";
        static bool share_strings;

        public static NarrativeData FromJson(object root)
        {
            var obj = root as JsonObject;
            if (obj == null) throw new PeerError("the record must be a JSON object");
            foreach (string key in obj.Keys)
            {
                if (key != kEmptied && key != kShared && Array.IndexOf(kFields, key) < 0) throw new PeerError("unknown member " + Json.Quote(key));
            }
            foreach (string field in kFields)
            {
                if (!obj.Values.ContainsKey(field)) throw new PeerError("missing member " + Json.Quote(field));
            }
            var emptied = new HashSet<string>(StringComparer.Ordinal);
            object emptied_value;
            if (obj.Values.TryGetValue(kEmptied, out emptied_value))
            {
                var list = emptied_value as List<object>;
                if (list == null) throw new PeerError(kEmptied + ": expected an array of member names");
                foreach (object item in list)
                {
                    var name = item as string;
                    int index = name == null ? -1 : Array.IndexOf(kFields, name);
                    if (index < 4) throw new PeerError(kEmptied + ": not a container member: " + Describe(item));
                    if (obj.Values[name] == null) throw new PeerError(kEmptied + ": " + name + " is null, so it cannot be emptied");
                    emptied.Add(name);
                }
            }

            object shared;
            share_strings = obj.Values.TryGetValue(kShared, out shared) && shared is bool && (bool)shared;
            var data = new NarrativeData();
            data.filename = ReadString(obj.Values["filename"], "filename");
            data.version = ReadString(obj.Values["version"], "version");
            data.last_save = ReadDateTime(obj.Values["last_save"], "last_save");
            data.time = ReadFloat(obj.Values["time"], "time");
            data.dialogue_history = ReadHistory(obj.Values["dialogue_history"], emptied.Contains("dialogue_history"));
            data.trigger_counts = ReadMap(obj.Values, "trigger_counts", emptied, ReadInt);
            data.trigger_interval = ReadMap(obj.Values, "trigger_interval", emptied, ReadFloat);
            data.quests_status = ReadMap(obj.Values, "quests_status", emptied, ReadInt);
            data.quests_progress = ReadMap(obj.Values, "quests_progress", emptied, ReadInt);
            data.custom_values_int = ReadMap(obj.Values, "custom_values_int", emptied, ReadInt);
            data.custom_values_float = ReadMap(obj.Values, "custom_values_float", emptied, ReadFloat);
            data.custom_values_str = ReadMap(obj.Values, "custom_values_str", emptied, ReadString);
            data.actor_values = ReadMap(obj.Values, "actor_values", emptied, ReadInt);
            return data;
        }

        static string Describe(object value)
        {
            if (value == null) return "null";
            if (value is string) return Json.Quote((string)value);
            if (value is JsonNumber) return ((JsonNumber)value).Text;
            if (value is bool) return (bool)value ? "true" : "false";
            if (value is JsonObject) return "an object";
            return "an array";
        }

        static string ReadString(object value, string where)
        {
            if (value == null) return null;
            if (value is string) return share_strings ? string.Intern((string)value) : (string)value;
            throw new PeerError(where + ": expected a string or null, got " + Describe(value));
        }

        static BigInteger ReadInteger(object value, string where, BigInteger min, BigInteger max, string range)
        {
            var number = value as JsonNumber;
            if (number == null) throw new PeerError(where + ": expected an integer, got " + Describe(value));
            string text = number.Text;
            if (text.IndexOfAny(new[] { '.', 'e', 'E' }) >= 0) throw new PeerError(where + ": expected an integer, got " + text);
            BigInteger v = BigInteger.Parse(text, NumberStyles.AllowLeadingSign, CultureInfo.InvariantCulture);
            if (v < min || v > max) throw new PeerError(where + ": " + text + " does not fit in " + range);
            return v;
        }

        static int ReadInt(object value, string where)
        {
            return (int)ReadInteger(value, where, int.MinValue, int.MaxValue, "Int32");
        }

        static float ReadFloat(object value, string where)
        {
            var text = value as string;
            if (text == "NaN") return float.NaN;
            if (text == "Infinity") return float.PositiveInfinity;
            if (text == "-Infinity") return float.NegativeInfinity;
            var number = value as JsonNumber;
            if (number == null) throw new PeerError(where + ": expected a number, \"NaN\", \"Infinity\" or \"-Infinity\", got " + Describe(value));
            float result;
            string error;
            if (!Float32.TryParse(number.Text, out result, out error)) throw new PeerError(where + ": " + number.Text + " is " + error);
            return result;
        }

        static DateTime ReadDateTime(object value, string where)
        {
            var obj = value as JsonObject;
            if (obj == null || obj.Keys.Count != 2 || !obj.Values.ContainsKey("ticks") || !obj.Values.ContainsKey("kind"))
                throw new PeerError(where + ": expected {\"ticks\": integer, \"kind\": \"Local\"|\"Utc\"|\"Unspecified\"}");
            long ticks = (long)ReadInteger(obj.Values["ticks"], where + ".ticks", long.MinValue, long.MaxValue, "Int64");
            DateTimeKind kind;
            switch (obj.Values["kind"] as string)
            {
                case "Local": kind = DateTimeKind.Local; break;
                case "Utc": kind = DateTimeKind.Utc; break;
                case "Unspecified": kind = DateTimeKind.Unspecified; break;
                default: throw new PeerError(where + ".kind: expected \"Local\", \"Utc\" or \"Unspecified\", got " + Describe(obj.Values["kind"]));
            }
            if (ticks < DateTime.MinValue.Ticks || ticks > DateTime.MaxValue.Ticks)
                throw new PeerError(where + ".ticks: " + ticks + " is outside 0.." + DateTime.MaxValue.Ticks);
            return new DateTime(ticks, kind);
        }

        static List<DialogueMessageData> ReadHistory(object value, bool emptied)
        {
            if (value == null) return null;
            var items = value as List<object>;
            if (items == null) throw new PeerError("dialogue_history: expected an array or null, got " + Describe(value));
            var history = new List<DialogueMessageData>();
            if (emptied)
            {
                history.Add(new DialogueMessageData(kDummyKey, kDummyKey, kDummyKey));
                history.RemoveAt(0);
            }
            for (int i = 0; i < items.Count; i++)
            {
                string where = "dialogue_history[" + i + "]";
                if (items[i] == null) { history.Add(null); continue; }
                var entry = items[i] as List<object>;
                if (entry == null || entry.Count != 3) throw new PeerError(where + ": expected [actor_id, actor_title, text] or null");
                history.Add(new DialogueMessageData(ReadString(entry[0], where + "[0]"), ReadString(entry[1], where + "[1]"),
                                                    ReadString(entry[2], where + "[2]")));
            }
            return history;
        }

        static Dictionary<string, T> ReadMap<T>(Dictionary<string, object> members, string name, HashSet<string> emptied,
                                                Func<object, string, T> read_value)
        {
            object value = members[name];
            if (value == null) return null;
            var obj = value as JsonObject;
            if (obj == null) throw new PeerError(name + ": expected an object or null, got " + Describe(value));
            var map = new Dictionary<string, T>();
            if (emptied.Contains(name))
            {
                map.Add(kDummyKey, default(T));
                map.Remove(kDummyKey);
            }
            foreach (string key in obj.Keys) map.Add(key, read_value(obj.Values[key], name + "[" + Json.Quote(key) + "]"));
            return map;
        }

        public static string ToJson(NarrativeData data)
        {
            var sb = new StringBuilder();
            sb.Append("{\n");
            sb.Append("  \"filename\": "); AppendString(sb, data.filename); sb.Append(",\n");
            sb.Append("  \"version\": "); AppendString(sb, data.version); sb.Append(",\n");
            sb.Append("  \"last_save\": {\"ticks\": ").Append(data.last_save.Ticks.ToString(CultureInfo.InvariantCulture))
                .Append(", \"kind\": \"").Append(data.last_save.Kind.ToString()).Append("\"},\n");
            sb.Append("  \"time\": ").Append(Float32.Format(data.time)).Append(",\n");
            sb.Append("  \"dialogue_history\": ");
            if (data.dialogue_history == null) sb.Append("null");
            else
            {
                sb.Append('[');
                for (int i = 0; i < data.dialogue_history.Count; i++)
                {
                    sb.Append(i == 0 ? "\n    " : ",\n    ");
                    DialogueMessageData m = data.dialogue_history[i];
                    if (m == null) { sb.Append("null"); continue; }
                    sb.Append('['); AppendString(sb, m.actor_id); sb.Append(", "); AppendString(sb, m.actor_title);
                    sb.Append(", "); AppendString(sb, m.text); sb.Append(']');
                }
                sb.Append(data.dialogue_history.Count == 0 ? "]" : "\n  ]");
            }
            sb.Append(",\n");
            AppendMap(sb, "trigger_counts", data.trigger_counts, FormatInt); sb.Append(",\n");
            AppendMap(sb, "trigger_interval", data.trigger_interval, Float32.Format); sb.Append(",\n");
            AppendMap(sb, "quests_status", data.quests_status, FormatInt); sb.Append(",\n");
            AppendMap(sb, "quests_progress", data.quests_progress, FormatInt); sb.Append(",\n");
            AppendMap(sb, "custom_values_int", data.custom_values_int, FormatInt); sb.Append(",\n");
            AppendMap(sb, "custom_values_float", data.custom_values_float, Float32.Format); sb.Append(",\n");
            AppendMap(sb, "custom_values_str", data.custom_values_str, FormatString); sb.Append(",\n");
            AppendMap(sb, "actor_values", data.actor_values, FormatInt); sb.Append("\n");
            sb.Append("}\n");
            return sb.ToString();
        }

        static string FormatInt(int v) { return v.ToString(CultureInfo.InvariantCulture); }

        static string FormatString(string v) { return v == null ? "null" : Json.Quote(v); }

        static void AppendString(StringBuilder sb, string v)
        {
            if (v == null) sb.Append("null");
            else Json.AppendQuoted(sb, v);
        }

        static void AppendMap<T>(StringBuilder sb, string name, Dictionary<string, T> map, Func<T, string> format)
        {
            sb.Append("  \"").Append(name).Append("\": ");
            if (map == null) { sb.Append("null"); return; }
            sb.Append('{');
            bool first = true;
            foreach (KeyValuePair<string, T> entry in map)
            {
                sb.Append(first ? "\n    " : ",\n    ");
                first = false;
                AppendString(sb, entry.Key);
                sb.Append(": ").Append(format(entry.Value));
            }
            sb.Append(first ? "}" : "\n  }");
        }
    }

    static class Program
    {
        static readonly UTF8Encoding kStrictUtf8 = new UTF8Encoding(false, true);

        static int Main(string[] args)
        {
            try
            {
                return Run(args);
            }
            catch (PeerError e)
            {
                Console.Error.WriteLine("peer: " + e.Message);
            }
            catch (Exception e)
            {
                Console.Error.WriteLine("peer: " + e.GetType().FullName + ": " + e.Message);
            }
            return 1;
        }

        const string kUsage =
            "usage: write JSON_FILE OUT_FILE | dump FILE | bench-write JSON_FILE OUT_FILE N | bench-read FILE N";

        static int Run(string[] args)
        {
            string command = args.Length > 0 ? args[0] : "";
            if (command == "write" && args.Length == 3)
            {
                Serialise(ReadRecord(args[1]), args[2]);
                return 0;
            }
            if (command == "dump" && args.Length == 2)
            {
                WriteStdout(RecordJson.ToJson(Deserialise(args[1])));
                return 0;
            }
            if (command == "bench-write" && args.Length == 4)
            {
                NarrativeData data = ReadRecord(args[1]);
                // Each round writes a new file, as ours does: replacing a file's blocks costs the file
                // system more than writing them.
                Bench(Count(args[3]), () => Serialise(data, args[2]), () => File.Delete(args[2]));
                return 0;
            }
            if (command == "bench-read" && args.Length == 3)
            {
                Bench(Count(args[2]), () => Deserialise(args[1]));
                return 0;
            }
            throw new PeerError(kUsage);
        }

        static NarrativeData ReadRecord(string json_file)
        {
            string text;
            try
            {
                text = kStrictUtf8.GetString(File.ReadAllBytes(json_file));
            }
            catch (DecoderFallbackException)
            {
                throw new PeerError(json_file + ": not valid UTF-8");
            }
            return RecordJson.FromJson(Json.Parse(text));
        }

        static void Serialise(NarrativeData data, string out_file)
        {
            using (var stream = new FileStream(out_file, FileMode.Create, FileAccess.Write))
            {
                new BinaryFormatter().Serialize(stream, data);
            }
        }

        static NarrativeData Deserialise(string file)
        {
            object root;
            using (var stream = new FileStream(file, FileMode.Open, FileAccess.Read))
            {
                root = new BinaryFormatter().Deserialize(stream);
            }
            var data = root as NarrativeData;
            if (data == null)
                throw new PeerError(file + ": the root object is " + (root == null ? "null" : root.GetType().FullName) + ", not a NarrativeData");
            return data;
        }

        static int Count(string text)
        {
            int n;
            if (!int.TryParse(text, NumberStyles.None, CultureInfo.InvariantCulture, out n) || n < 1)
                throw new PeerError("N must be a positive integer, got " + Json.Quote(text));
            return n;
        }

        // The median time of `action` over n rounds after one to warm up; `before` (untimed) runs
        // ahead of each round.
        static void Bench(int n, Action action, Action before = null)
        {
            action();
            var times = new double[n];
            for (int i = 0; i < n; i++)
            {
                if (before != null) before();
                var watch = Stopwatch.StartNew();
                action();
                times[i] = watch.Elapsed.TotalMilliseconds;
            }
            var sb = new StringBuilder("ms:");
            foreach (double t in times) sb.Append(' ').Append(t.ToString("F3", CultureInfo.InvariantCulture));
            Array.Sort(times);
            double median = n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
            sb.Append("\nmedian_ms: ").Append(median.ToString("F3", CultureInfo.InvariantCulture)).Append('\n');
            WriteStdout(sb.ToString());
        }

        // Console.Out follows the locale (ASCII under LANG=C); the JSON must be UTF-8 whatever it is.
        static void WriteStdout(string text)
        {
            byte[] bytes = kStrictUtf8.GetBytes(text);
            using (Stream stdout = Console.OpenStandardOutput())
            {
                stdout.Write(bytes, 0, bytes.Length);
                stdout.Flush();
            }
        }
    }
}
