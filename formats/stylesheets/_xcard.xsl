<?xml version="1.0" encoding="UTF-8"?>
<!-- What the shipped formats share: the name to show for a card, and the number and kind
     of a telephone. Its name starts with "_", so it is a part to include, not a format. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:v="urn:ietf:params:xml:ns:vcard-4.0" exclude-result-prefixes="v">

  <xsl:variable name="upper" select="'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"/>
  <xsl:variable name="lower" select="'abcdefghijklmnopqrstuvwxyz'"/>

  <!-- The name a phone shows, never empty where the card holds anything to show: FN, else the
       names of N, else the card's other properties (below). The names of the fallbacks are
       looked up only when those before them are empty, as most cards have an FN. -->
  <xsl:template name="display-name">
    <xsl:param name="card" select="."/>
    <xsl:variable name="fn" select="normalize-space(($card//v:fn)[1]/v:text)"/>
    <xsl:choose>
      <xsl:when test="$fn != ''"><xsl:value-of select="$fn"/></xsl:when>
      <xsl:otherwise>
        <xsl:variable name="name" select="($card//v:n)[1]"/>
        <xsl:variable name="n" select="normalize-space(concat($name/v:given[1], ' ', $name/v:surname[1]))"/>
        <xsl:choose>
          <xsl:when test="$n != ''"><xsl:value-of select="$n"/></xsl:when>
          <xsl:otherwise>
            <xsl:call-template name="name-of-a-nameless-card">
              <xsl:with-param name="card" select="$card"/>
            </xsl:call-template>
          </xsl:otherwise>
        </xsl:choose>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The name of a card without FN and N: the first unit of the organisation that holds text,
       else the first nickname, else the first e-mail address, else the first number. -->
  <xsl:template name="name-of-a-nameless-card">
    <xsl:param name="card"/>
    <xsl:variable name="org" select="normalize-space(($card//v:org)[1]/v:text[normalize-space(.) != ''][1])"/>
    <xsl:variable name="nickname" select="normalize-space(($card//v:nickname/v:text[normalize-space(.) != ''])[1])"/>
    <xsl:variable name="email" select="normalize-space(($card//v:email/v:text[normalize-space(.) != ''])[1])"/>
    <xsl:choose>
      <xsl:when test="$org != ''"><xsl:value-of select="$org"/></xsl:when>
      <xsl:when test="$nickname != ''"><xsl:value-of select="$nickname"/></xsl:when>
      <xsl:when test="$email != ''"><xsl:value-of select="$email"/></xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="tel-number">
          <xsl:with-param name="tel" select="($card//v:tel[normalize-space(v:text | v:uri) != ''])[1]"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The values that are not blank, each with its spaces normalised, joined by the separator:
     the several values of one name part, or the units of an organisation. -->
  <xsl:template name="joined">
    <xsl:param name="values"/>
    <xsl:param name="separator" select="' '"/>
    <xsl:for-each select="$values[normalize-space(.) != '']">
      <xsl:if test="position() > 1"><xsl:value-of select="$separator"/></xsl:if>
      <xsl:value-of select="normalize-space(.)"/>
    </xsl:for-each>
  </xsl:template>

  <!-- A telephone's number: its text, or its tel: URI without the scheme. -->
  <xsl:template name="tel-number">
    <xsl:param name="tel" select="."/>
    <xsl:choose>
      <xsl:when test="$tel/v:uri and starts-with(translate($tel/v:uri, $upper, $lower), 'tel:')">
        <xsl:value-of select="normalize-space(substring($tel/v:uri, 5))"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="normalize-space($tel/v:text | $tel/v:uri)"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A telephone's kind: fax, mobile, work, home or other, from its TYPE values in that
       order (a work fax is a fax, a work mobile a mobile). -->
  <xsl:template name="tel-kind">
    <xsl:param name="tel" select="."/>
    <xsl:variable name="types" select="$tel/v:parameters/v:type/v:text"/>
    <xsl:choose>
      <xsl:when test="$types[translate(., $upper, $lower) = 'fax']">fax</xsl:when>
      <xsl:when test="$types[translate(., $upper, $lower) = 'cell']">mobile</xsl:when>
      <xsl:when test="$types[translate(., $upper, $lower) = 'work']">work</xsl:when>
      <xsl:when test="$types[translate(., $upper, $lower) = 'home']">home</xsl:when>
      <xsl:otherwise>other</xsl:otherwise>
    </xsl:choose>
  </xsl:template>

</xsl:stylesheet>
