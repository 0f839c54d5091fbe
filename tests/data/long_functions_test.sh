#!/bin/bash
# scripts/long-functions finds every function, its length and the namespaces and classes it is
# in, on a sample with the traps of our code: braces in strings, characters, raw strings and
# comments, digit separators, braces in a default argument and a constructor's initializers, an
# operator=, tables and lambdas at namespace scope (no function), a lambda inside a function
# (part of it), an #if whose branches open a brace each, and a macro that defines a function.
# Its exit status says whether it listed any; it reads only the source files of a folder.
#
# Usage: long_functions_test.sh path/to/source

set -u
source=${1:?usage: long_functions_test.sh path/to/source}
script="$source/scripts/long-functions"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $1"
    [ $# -gt 1 ] && cat "$2"
    failures=$((failures + 1))
}

mkdir "$work/src"
cat > "$work/src/sample.cpp" <<'SAMPLE'
#include <string>
// A comment with a brace { that opens nothing.
namespace sample {

/* a block comment }
   over two lines { */
int braces_in_literals() {
    const char open = '{';
    const std::string text = "}}} \" {";
    const char* raw = R"x(} ")" {{ )x";
    return open + static_cast<int>(text.size()) + raw[0];
}

long digit_separators() {
    const long big = 1'000'000;
    const char quote = '\'';
    return big + quote;
}

constexpr int kTable[] = {1, 2, 3};
const auto kLambda = [](int x) {
    return x + 1;
};

struct Point {
    float x{0};
    Point() : x{1} {}
    explicit Point(float at, std::string label = {}) : x(at) {
        (void)label;
    }
    Point& operator=(const Point& other) {
        x = other.x;
        return *this;
    }
    bool operator==(const Point&) const = default;
};

template <class T>
T twice(T value) {
    auto add = [](T a, T b) {
        return a + b;
    };
    return add(value, value);
}

int branches(bool fast) {
#ifdef FAST
    if (fast) {
#else
    if (!fast) {
#endif
        return 1;
    }
    return 0;
}

} // namespace sample

#define SAMPLE_CASE(a, b) void a##b()
SAMPLE_CASE(Suite, Name) {
}
SAMPLE
# Not a source file: never read.
cp "$work/src/sample.cpp" "$work/src/notes.txt"

cat > "$work/expected" <<'EXPECTED'
src/sample.cpp:7: sample::braces_in_literals 6 lines
src/sample.cpp:14: sample::digit_separators 5 lines
src/sample.cpp:27: sample::Point::Point 1 lines
src/sample.cpp:28: sample::Point::Point 3 lines
src/sample.cpp:31: sample::Point::operator= 4 lines
src/sample.cpp:39: sample::twice 6 lines
src/sample.cpp:46: sample::branches 10 lines
src/sample.cpp:60: SAMPLE_CASE(Suite, Name) 2 lines
EXPECTED

cd "$work"
python3 "$script" --over 0 src > listed 2> err
status=$?
[ "$status" -eq 1 ] || fail "--over 0 src exits $status, not 1 (some listed)" err
diff -u expected listed > diff || fail "--over 0 src lists other functions or lengths" diff

# Over 5 lines, from the file named: the two of 6 and the one of 10, nothing shorter.
grep -E ' (6|10) lines$' expected > expected-over-5
python3 "$script" --over 5 src/sample.cpp > listed-over-5 2> err
diff -u expected-over-5 listed-over-5 > diff || fail "--over 5 lists other functions" diff

python3 "$script" src > listed-default 2> err
status=$?
[ "$status" -eq 0 ] || fail "src with no function over 120 lines exits $status, not 0" err
[ -s listed-default ] && fail "src has no function over 120 lines, yet some were listed" \
    listed-default

python3 "$script" no-such-folder > listed 2> err
status=$?
[ "$status" -eq 2 ] || fail "a missing folder exits $status, not 2" err

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "long-functions: all checks passed"
