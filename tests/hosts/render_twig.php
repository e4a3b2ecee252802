<?php
// Renders a CodeRunner template as CodeRunner does: Twig 3 with autoescape
// off, variables that must exist, and CodeRunner's string-literal escaper
// for Python ('py': a backslash before each backslash and double quote).
//
//   php render_twig.php TEMPLATE VARIABLES.json
require '/usr/share/php/Twig/autoload.php';

$variables = json_decode(file_get_contents($argv[2]), true);
$twig = new \Twig\Environment(
    new \Twig\Loader\ArrayLoader(['template' => file_get_contents($argv[1])]),
    ['autoescape' => false, 'strict_variables' => true]);
$twig->getExtension(\Twig\Extension\EscaperExtension::class)->setEscaper(
    'py',
    function ($environment, $text, $charset) {
        return str_replace(['\\', '"'], ['\\\\', '\\"'], $text);
    });
echo $twig->render('template', $variables);
