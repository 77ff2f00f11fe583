/*
 * Turns GameState fields into one common value type, so that two states can be compared and one
 * state checked against bounds without code per field. stateFields supplies each field's name,
 * member and optional bounds; fieldValue reads the member and fieldText words it for the report
 * lines. An empty result means that no difference, or nothing out of bounds, was found.
 */
#include "game/state_fields.h"

#include <cstdio>
#include <type_traits>

namespace bm {

FieldValue fieldValue(const GameState& s, const StateField& field) {
    return std::visit(
        [&s](auto member) -> FieldValue {
            const auto& value = s.*member;
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, float> || std::is_same_v<Value, std::string>) {
                return value;
            } else if constexpr (std::is_integral_v<Value>) {
                return static_cast<int64_t>(value);
            } else {
                return std::vector<int64_t>(value.begin(), value.end());
            }
        },
        field.member);
}

std::string fieldText(const FieldValue& value) {
    if (const auto* whole = std::get_if<int64_t>(&value)) return std::to_string(*whole);
    if (const auto* single = std::get_if<float>(&value)) {
        char buffer[32];
        // Nine significant digits tell any two different floats apart: 0.1f gives 0.100000001.
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(*single));
        return buffer;
    }
    if (const auto* text = std::get_if<std::string>(&value)) return "\"" + *text + "\"";
    std::string list = "[";
    // The bare bracket has length 1, so only later numbers get a comma: 0 and 10 give [0,10].
    for (const int64_t n : std::get<std::vector<int64_t>>(value))
        list += (list.size() > 1 ? "," : "") + std::to_string(n);
    return list + "]";
}

std::vector<std::string> differingFields(const GameState& before, const GameState& after) {
    std::vector<std::string> differences;
    for (const StateField& field : stateFields) {
        const FieldValue a = fieldValue(before, field);
        const FieldValue b = fieldValue(after, field);
        // A float that is NaN differs even from itself, so it is listed when both states hold it.
        if (a != b)
            differences.push_back(std::string(field.name) + ": " + fieldText(a) + " -> " + fieldText(b));
    }
    // fieldValue cannot carry a grid, since its rows do not convert to int64_t, so the chart is
    // compared cell by cell.
    for (size_t y = 0; y < before.mapGrid.size(); ++y)
        for (size_t x = 0; x < before.mapGrid[y].size(); ++x)
            if (before.mapGrid[y][x] != after.mapGrid[y][x])
                differences.push_back("mapGrid[" + std::to_string(y) + "][" + std::to_string(x) +
                                      "]: " + std::to_string(before.mapGrid[y][x]) + " -> " +
                                      std::to_string(after.mapGrid[y][x]));
    return differences;
}

std::vector<std::string> fieldsOutOfBounds(const GameState& s) {
    std::vector<std::string> outside;
    for (const StateField& field : stateFields) {
        if (!field.bounds) continue;
        const FieldValue value = fieldValue(s, field);
        double number = 0;
        if (const auto* whole = std::get_if<int64_t>(&value)) {
            number = static_cast<double>(*whole);
        } else if (const auto* single = std::get_if<float>(&value)) {
            number = static_cast<double>(*single);
        } else {
            // Text and lists have no single number to compare, so bounds on them have no effect.
            continue;
        }
        // A single-precision value that is no number lies outside every bound.
        if (!(number >= field.bounds->low && number <= field.bounds->high))
            outside.push_back(std::string(field.name) + ": " + fieldText(value));
    }
    return outside;
}

}  // namespace bm
