#include "quiz/geography_quiz.hpp"

namespace game {

namespace {

// The bank, in the order the records are built and pooled. "\n" breaks a long name over two
// lines of its bubble.
constexpr OnePoolQuiz::Bank kCapitalsBank = {{
    /* q1   */ {"Brussels is the capital of which country?",
               "Belgium", "Brazil", "Iraq", "USA", "Bolivia"},
    /* q2   */ {"Madrid is the capital of which country?",
               "Spain", "Japan", "Canada", "Philippines", "Portugal"},
    /* q3   */ {"Bogota is the capital of which country?",
               "Colombia", "Thailand", "Canada", "Russia", "Belarus"},
    /* q4   */ {"Moscow is the capital of which country?",
               "Russia", "Czech\nRepublic", "Germany", "Sweden", "Madagascar"},
    /* q5   */ {"Bangkok is the capital of which country?",
               "Thailand", "India", "Argentina", "UK", "Benin"},
    /* q6   */ {"Washington D.C. is the capital of which country?",
               "USA", "Russia", "Pakistan", "Turkey", "Romania"},
    /* q7   */ {"Havana is the capital of which country?",
               "Cuba", "Egypt", "Sweden", "Iraq", "Morocco"},
    /* q8   */ {"New Delhi is the capital of which country?",
               "India", "Pakistan", "Russia", "Italy", "New\nZealand"},
    // q9's third false answer, "Mexico", is our own choice: a country that is neither the right
    // answer nor one of the record's other false answers.
    /* q9   */ {"Ottawa is the capital of which country?",
               "Canada", "New\nZealand", "Russia", "Mexico", "Indonesia"},
    /* q10  */ {"Ankara is the capital of which country?",
               "Turkey", "Egypt", "Thailand", "India", "Morocco"},
    /* q11  */ {"Amsterdam is the capital of which country?",
               "Netherlands", "Japan", "Canada", "Philippines", "Algeria"},
    /* q12  */ {"Cairo is the capital of which country?",
               "Egypt", "Turkey", "Spain", "Cuba", "Chile"},
    /* q13  */ {"Brasilia is the capital of which country?",
               "Brazil", "South\nKorea", "Czech\nRepublic", "Pakistan", "Mexico"},
    /* q14  */ {"Jakarta is the capital of which country?",
               "Indonesia", "Japan", "Australia", "India", "Jordan"},
    /* q15  */ {"Berlin is the capital of which country?",
               "Germany", "Sweden", "Iraq", "Russia", "Burkina\nFaso"},
    /* q16  */ {"Beijing is the capital of which country?",
               "China", "Philippines", "South\nKorea", "Haiti", "Cameroon"},
    /* q17  */ {"Rome is the capital of which country?",
               "Italy", "Cuba", "Laos", "Nepal", "Morocco"},
    /* q18  */ {"Paris is the capital of which country?",
               "France", "Italy", "Greece", "UK", "Libya"},
    /* q19  */ {"Vienna is the capital of which country?",
               "Austria", "Belgium", "Thailand", "Venezuela", "Benin"},
    /* q20  */ {"Buenos Aires is the capital of which country?",
               "Argentina", "Cuba", "Chile", "Lebanon", "Iceland"},
}};

} // namespace

GeographyQuiz::GeographyQuiz() : OnePoolQuiz(kCapitalsBank) {}

std::vector<std::string_view> GeographyQuiz::bank_questions() { return question_texts(kCapitalsBank); }

std::vector<BankRow> GeographyQuiz::bank_rows() { return rows_of(kCapitalsBank); }

} // namespace game
