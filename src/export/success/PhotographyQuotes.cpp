/*
 * Stores the built-in remarks as a static table of UTF-8 C strings, turns them into
 * PhotographyQuote values on first use, and serves either the whole list or one random entry.
 * all() builds the list lazily through a function-local static, so the first call pays for the
 * conversion and every later call shares the same list. random() goes through all(), so it never
 * sees an unbuilt table. Each entry gets a fresh QUuid when the list is built, so ids stay stable
 * within a process but differ between runs.
 */
#include "export/success/PhotographyQuotes.h"

#include <QRandomGenerator>

namespace {

// Raw form of one table row. The fields are in the same order as PhotographyQuote's strings, so
// build() can map them by position; every row below fills all five, including the French text.
struct Entry {
    const char* zh;
    const char* en;
    const char* zhAuthor;
    const char* enAuthor;
    // build() wraps this in an engaged optional, so with this table text() returns this French
    // text for French and never falls back to English.
    const char* fr;
};

// Thirty rows, and the array's own length is the only count the code uses, so adding or removing a
// row needs no other change here. Long texts are split into adjacent literals, which the compiler
// joins into one string per field.
const Entry entries[] = {
    {"照片不是拍出来的，是创造出来的。", "You don’t take a photograph, you make it.", "安塞尔·亚当斯", "Ansel Adams",
     "On ne prend pas une photographie, on la fait."},
    {"没有什么比模糊概念的清晰影像更糟糕。", "There is nothing worse than a sharp image of a fuzzy concept.",
     "安塞尔·亚当斯", "Ansel Adams", "Rien n’est pire qu’une image nette d’un concept flou."},
    {"好照片，在于知道该站在哪里。", "A good photograph is knowing where to stand.", "安塞尔·亚当斯", "Ansel Adams",
     "Une bonne photographie, c’est savoir où se placer."},
    {"一年里有十二张有分量的照片，就是好收成。", "Twelve significant photographs in any one year is a good crop.",
     "安塞尔·亚当斯", "Ansel Adams", "Douze photographies importantes en une année, c’est une bonne récolte."},
    {"如果你拍得不够好，是因为你靠得不够近。", "If your pictures aren’t good enough, you’re not close enough.",
     "罗伯特·卡帕", "Robert Capa", "Si tes photos ne sont pas assez bonnes, c’est que tu n’es pas assez près."},
    {"照片就在那里，你只需把它们拍下来。", "The pictures are there, and you just take them.", "罗伯特·卡帕",
     "Robert Capa", "Les images sont là, il suffit de les prendre."},
    {"你最初拍的一万张照片是你最差的。", "Your first 10,000 photographs are your worst.", "亨利·卡蒂埃-布列松",
     "Henri Cartier-Bresson", "Vos 10 000 premières photographies sont les pires."},
    {"拍照，就是把头脑、眼睛和心灵放在同一条瞄准线上。",
     "To photograph is to put on the same line of sight the head, the eye and the heart.", "亨利·卡蒂埃-布列松",
     "Henri Cartier-Bresson", "Photographier, c’est mettre sur la même ligne de mire la tête, l’œil et le cœur."},
    {"在所有表达方式中，唯有摄影能把精确而短暂的瞬间永远定格。",
     "Of all the means of expression, photography is the only one that fixes forever the precise and transitory "
     "instant.",
     "亨利·卡蒂埃-布列松", "Henri Cartier-Bresson",
     "De tous les moyens d’expression, la photographie est le seul qui fixe à jamais l’instant précis et fugitif."},
    {"相机是一件教人不用相机也能观看的工具。",
     "The camera is an instrument that teaches people how to see without a camera.", "多萝西娅·兰格",
     "Dorothea Lange", "L’appareil photo est un instrument qui apprend à voir sans appareil photo."},
    {"摄影从时间中截取一瞬，让生活静止，也因此改变了它。",
     "Photography takes an instant out of time, altering life by holding it still.", "多萝西娅·兰格",
     "Dorothea Lange", "La photographie arrache un instant au temps et change la vie en la figeant."},
    {"摄影是观察的艺术，是在平凡之处发现有趣的东西。",
     "Photography is an art of observation. It’s about finding something interesting in an ordinary place.",
     "艾略特·厄维特", "Elliott Erwitt",
     "La photographie est un art de l’observation : trouver quelque chose d’intéressant dans un lieu ordinaire."},
    {"拍照的全部意义，就在于不必用语言解释。",
     "The whole point of taking pictures is so that you don’t have to explain things with words.", "艾略特·厄维特",
     "Elliott Erwitt", "Tout l’intérêt de la photo, c’est de ne pas avoir à expliquer les choses avec des mots."},
    {"照片是关于秘密的秘密，它告诉你的越多，你知道的就越少。",
     "A photograph is a secret about a secret. The more it tells you the less you know.", "黛安·阿勃丝",
     "Diane Arbus", "Une photographie est un secret sur un secret. Plus elle en dit, moins on en sait."},
    {"我最喜欢哪张照片？明天要拍的那张。",
     "Which of my photographs is my favourite? The one I’m going to take tomorrow.", "伊莫金·坎宁安",
     "Imogen Cunningham", "Ma photographie préférée ? Celle que je prendrai demain."},
    {"拍照，就是在每一个百分之一秒里热烈地品味生活。",
     "Taking pictures is savouring life intensely, every hundredth of a second.", "马克·吕布", "Marc Riboud",
     "Photographier, c’est savourer la vie intensément, chaque centième de seconde."},
    {"摄影帮助人们去看。", "Photography helps people to see.", "贝伦尼斯·阿博特", "Berenice Abbott",
     "La photographie aide les gens à voir."},
    {"凝视。这是训练眼睛的方法，而且不止于此。", "Stare. It is the way to educate your eye, and more.",
     "沃克·埃文斯", "Walker Evans", "Regardez fixement. C’est ainsi qu’on éduque son œil, et plus encore."},
    {"只有你和你的相机。摄影的局限在于你自己，因为我们看见的就是我们自己。",
     "There is only you and your camera. The limitations in your photography are in yourself, for what we see is "
     "what we are.",
     "恩斯特·哈斯", "Ernst Haas",
     "Il n’y a que vous et votre appareil. Les limites de votre photographie sont en vous, car ce que nous voyons, "
     "c’est ce que nous sommes."},
    {"最好的广角镜头？后退两步。", "Best wide-angle lens? Two steps backward.", "恩斯特·哈斯", "Ernst Haas",
     "Le meilleur grand-angle ? Deux pas en arrière."},
    {"你不是用相机拍照，而是用你全部的文化在拍照。",
     "You don’t photograph with your camera. You photograph with all your culture.", "塞巴斯蒂昂·萨尔加多",
     "Sebastião Salgado", "On ne photographie pas avec son appareil, mais avec toute sa culture."},
    {"眼睛在看之前，应当先学会倾听。", "The eye should learn to listen before it looks.", "罗伯特·弗兰克",
     "Robert Frank", "L’œil doit apprendre à écouter avant de regarder."},
    {"我拍照，是为了知道事物被拍下来会是什么样子。",
     "I photograph to find out what something will look like photographed.", "加里·维诺格兰德", "Garry Winogrand",
     "Je photographie pour savoir à quoi une chose ressemblera une fois photographiée."},
    {"摄影中有一种如此微妙的真实，它比现实更真实。",
     "In photography there is a reality so subtle that it becomes more real than reality.",
     "阿尔弗雷德·斯蒂格利茨", "Alfred Stieglitz",
     "En photographie, il existe une réalité si subtile qu’elle devient plus réelle que la réalité."},
    {"一扇布满雨滴的窗户，比名人的照片更让我感兴趣。",
     "A window covered with raindrops interests me more than a photograph of a famous person.", "索尔·莱特",
     "Saul Leiter", "Une fenêtre couverte de gouttes de pluie m’intéresse plus que la photo d’une célébrité."},
    {"我总是在心里给一切拍照，当作练习。", "I am always mentally photographing everything as practice.",
     "迈纳·怀特", "Minor White", "Je photographie tout mentalement, sans cesse, pour m’exercer."},
    {"这里百分之一秒，那里百分之一秒，首尾相连，也不过一两秒，从永恒中偷来。",
     "A hundredth of a second here, a hundredth of a second there — put end to end, they add up to one or two "
     "seconds, snatched from eternity.",
     "罗伯特·杜瓦诺", "Robert Doisneau",
     "Un centième de seconde par-ci, un centième de seconde par-là, mis bout à bout, cela ne fait qu’une ou deux "
     "secondes, chipées à l’éternité."},
    {"对我来说，摄影不是看，而是感受。", "Photography for me is not looking, it’s feeling.", "唐·麦卡林",
     "Don McCullin", "Pour moi, la photographie, ce n’est pas regarder, c’est ressentir."},
    {"如果摄影师关心镜头前的人并心怀同情，便会得到很多。",
     "If a photographer cares about the people before the lens and is compassionate, much is given.",
     "伊芙·阿诺德", "Eve Arnold",
     "Si le photographe se soucie des gens devant l’objectif et fait preuve de compassion, il reçoit beaucoup."},
    {"相机是我的工具，借助它，我为身边的一切赋予意义。",
     "The camera is my tool. Through it I give a reason to everything around me.", "安德烈·柯特兹",
     "André Kertész", "L’appareil photo est mon outil. Grâce à lui, je donne une raison à tout ce qui m’entoure."},
};

// Converts every row, in table order, into a PhotographyQuote, decoding each field from UTF-8
// because the literals hold curly apostrophes, accented letters and Chinese characters.
QList<PhotographyQuote> build()
{
    // Filled in table order, so an index into this list matches the row's position in the array.
    QList<PhotographyQuote> quotes;
    // The range-for uses the array's compile-time length, so the list always ends up with exactly
    // one entry per row.
    for (const Entry& e : entries)
        quotes.append({QUuid::createUuid(), QString::fromUtf8(e.zh), QString::fromUtf8(e.en),
                       QString::fromUtf8(e.zhAuthor), QString::fromUtf8(e.enAuthor), QString::fromUtf8(e.fr)});
    return quotes;
}

} // namespace

namespace PhotographyQuotes {

// Returns a reference to one process-wide list that never changes after it is built; it is built
// on the first call rather than at startup.
const QList<PhotographyQuote>& all()
{
    // A function-local static is initialised once and thread-safely under C++11 rules, so even
    // concurrent first calls run build() only once, and the uuids it makes stay fixed for the rest
    // of the process.
    static const QList<PhotographyQuote> quotes = build();
    return quotes;
}

// Returns a copy, so the caller can keep or change it without touching the shared list.
PhotographyQuote random()
{
    // Taken by reference, so drawing does not copy the whole list.
    const QList<PhotographyQuote>& quotes = all();
    // bounded(n) yields 0 to n−1 uniformly, so with 30 entries each has a 1-in-30 chance on every
    // call. Draws are independent, which is why the same quote can come twice in a row. The table
    // is never empty, so the bound is at least 1.
    return quotes.at(QRandomGenerator::system()->bounded(int(quotes.size())));
}

} // namespace PhotographyQuotes
