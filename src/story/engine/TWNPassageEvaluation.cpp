// Evaluation: a passage's logic elements, for the current story variables
// and one language, become the output elements the chat shows.

#include "platform/Console.hpp"
#include "story/engine/TWNAutoVariables.hpp"
#include "story/engine/TWNPassage.hpp"
#include "utilities/BKFString.hpp"

namespace {

using LogicElement = TWNPassage::LogicElement;
using OutputElement = TWNPassage::OutputElement;

// The text a variable shows: its value, else its translation when that is
// more than the name in another letter case.
std::optional<std::string> variableText(const std::string& name, const TWNVariables& values,
                                        const std::string& language) {
    // A stored value always wins, even when its text is empty, so the translation is looked up
    // only for names the variables lack.
    if (auto it = values.find(name); it != values.end()) return it->second.asString();
    std::string translation = localizedForLanguage(name, language);
    // A translation that matches the name apart from letter case counts as none, and the caller
    // then logs the name instead of showing it.
    if (BKFText::uppercased(translation) != BKFText::uppercased(name)) return translation;
    return std::nullopt;
}

// Texts of one line join into one message; a line break after a text starts
// the next message.
void add(std::vector<OutputElement>& output, OutputElement element) {
    // Elements other than text are appended as they come, except Empty, which is dropped.
    auto* text = std::get_if<OutputElement::Text>(&element.value());
    if (!text) {
        if (!std::holds_alternative<OutputElement::Empty>(element.value())) output.push_back(std::move(element));
        return;
    }
    // A text after a non-text element starts a new message. After a text, "\n" pushes an empty
    // text that later texts append to. Example: "Hi", " there", "\n", "Bye" give "Hi there" and
    // "Bye".
    auto* last = output.empty() ? nullptr : std::get_if<OutputElement::Text>(&output.back().value());
    if (!last) output.push_back(std::move(element));
    else if (text->text == "\n") output.push_back(OutputElement::text(std::string()));
    else last->text += text->text;
}

}  // namespace

std::string TWNPassage::resolvingVariables(const std::string& text, const TWNVariables& values,
                                           const std::string& language) {
    // With no "$" there is no reference, so the text comes back unchanged without being split.
    if (text.find('$') == std::string::npos) return text;
    std::string out;
    // The blanks around a reference belong to it and are not copied, and a name without value or
    // translation adds nothing.
    for (const auto& element : textElements(text)) {
        if (auto t = std::get_if<LogicElement::Text>(&element.value())) out += t->text;
        else if (auto v = std::get_if<LogicElement::Variable>(&element.value()))
            out += variableText(v->name, values, language).value_or(std::string());
    }
    return out;
}

TWNLink TWNLink::insertingVariables(const TWNVariables& values, const std::string& language) const {
    // Both the target key and plain-text content may hold references; content of any other kind is
    // kept as given.
    TWNLink result(content, TWNPassage::resolvingVariables(linkedPassageKey, values, language));
    if (auto text = std::get_if<Content::Text>(&content.value()))
        result.content = Content::text(TWNPassage::resolvingVariables(text->text, values, language));
    return result;
}

TWNPassage::OutputData TWNPassage::evaluate(const TWNVariables& values, const std::string& language) const {
    OutputData result;
    // The output carries its own copy of the variables, with character traits derived before the
    // first element, so conditions and texts see them.
    result.dict = values;
    TWNAutoVariables::updateCharacterTraits(result.dict);
    auto& output = result.outputElements;
    output.reserve(logicElements.size());
    // Counts the conditionals opened inside a skipped section, so only the end matching the failed
    // start resumes output. Example: false start gives 1, nested start 2, nested end 1, outer end
    // 0.
    std::int64_t skipDepth = 0;

    for (const auto& element : logicElements) {
        const auto& c = element.value();
        if (skipDepth > 0) {
            if (std::holds_alternative<LogicElement::ConditionalStart>(c)) ++skipDepth;
            else if (std::holds_alternative<LogicElement::ConditionalEnd>(c)) --skipDepth;
            continue;
        }
        if (auto e = std::get_if<LogicElement::Text>(&c)) {
            add(output, OutputElement::text(e->text));
        } else if (auto e = std::get_if<LogicElement::Variable>(&c)) {
            // A name with no value and no translation shows nothing and is only logged.
            if (auto text = variableText(e->name, result.dict, language)) add(output, OutputElement::text(std::move(*text)));
            else platform::console(localized(e->name));
        } else if (auto e = std::get_if<LogicElement::ConditionalStart>(&c)) {
            // A true condition leaves skipDepth at zero, and its matching end is then ignored
            // below.
            if (!e->condition.evaluate(result.dict)) skipDepth = 1;
        } else if (auto e = std::get_if<LogicElement::VarSetter>(&c)) {
            // Traits are derived again after each setter, so later conditions, texts and links see
            // the changed values.
            result.dict = e->setter.apply(std::move(result.dict));
            TWNAutoVariables::updateCharacterTraits(result.dict);
        } else if (auto e = std::get_if<LogicElement::Link>(&c)) {
            // The link is resolved against the variables as they stand here; setters later in the
            // passage do not change it.
            add(output, OutputElement::link(e->link.insertingVariables(result.dict, language)));
        } else if (auto e = std::get_if<LogicElement::Image>(&c)) {
            add(output, OutputElement::image(e->fileName, e->subtitle));
        } else if (auto e = std::get_if<LogicElement::DelaySeconds>(&c)) {
            add(output, OutputElement::delaySeconds(e->seconds));
        } else if (auto e = std::get_if<LogicElement::AutoSwitchIf>(&c)) {
            add(output, OutputElement::autoSwitchIf(e->condition, e->link));
        } else if (auto e = std::get_if<LogicElement::Command>(&c)) {
            add(output, OutputElement::command(e->name, e->value));
        } else if (auto e = std::get_if<LogicElement::SoundEffect>(&c)) {
            add(output, OutputElement::soundEffect(e->fileName, e->subtitle));
        } else if (auto e = std::get_if<LogicElement::Music>(&c)) {
            add(output, OutputElement::music(e->fileName, e->subtitle));
        } else if (std::holds_alternative<LogicElement::NewLine>(c)) {
            // A line break counts only right after a text; at the start, or after a link, image or
            // other element, it is dropped.
            if (!output.empty() && std::holds_alternative<OutputElement::Text>(output.back().value()))
                add(output, OutputElement::text("\n"));
        }
        // Source, conditional ends outside a skipped section and empty
        // elements show nothing.
    }

    // Removes empty texts, such as the one a trailing line break leaves or one whose reference
    // resolved to nothing.
    std::erase_if(output, [](const OutputElement& e) {
        auto text = std::get_if<OutputElement::Text>(&e.value());
        return text && text->text.empty();
    });
    return result;
}
